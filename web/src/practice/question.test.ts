import { buildNewWord } from "../shared/records";
import { buildQuestion } from "./question";

const T = Date.UTC(2024, 4, 1);
const word = buildNewWord(
  { word: "ice cream", meanings: ["冰淇淋", "雪糕"], category: "食物", difficulty: 3 },
  0,
  "w_ice",
);

describe("buildQuestion", () => {
  it("lays out the meanings and shows one letter when hints are on", () => {
    expect(
      buildQuestion(word, { now: T, hintsEnabled: true, questionId: "q_1", random: () => 0 }),
    ).toEqual({
      questionId: "q_1",
      wordId: "w_ice",
      meaning: "冰淇淋；雪糕",
      meanings: ["冰淇淋", "雪糕"],
      category: "食物",
      difficulty: 3,
      displayChars: ["i", null, null, " ", null, null, null, null, null],
      revealedIndexes: [0],
      maskedWord: "i _ _   _ _ _ _ _",
      createdAt: T,
    });
  });

  it("hides every letter when hints are off and makes its own card id", () => {
    const question = buildQuestion(word, { now: T, hintsEnabled: false });
    expect(question.revealedIndexes).toEqual([]);
    expect(question.maskedWord).toBe("_ _ _   _ _ _ _ _");
    expect(question.questionId).toMatch(/^q_.{36}$/);
  });
});
