import { evaluateAnswer, isAnswerCorrect, type AnswerKey } from "./answer";

describe("isAnswerCorrect", () => {
  const iceCream: AnswerKey = { word: "ice cream", acceptedAnswers: [] };
  const withHyphen: AnswerKey = { word: "ice cream", acceptedAnswers: ["ice-cream", "  "] };
  const dont: AnswerKey = { word: "don't" };

  // word, typed answer -> correct
  it.each<[AnswerKey, string, boolean]>([
    [iceCream, "ice cream", true],
    [iceCream, "Ice Cream   ", true],
    [iceCream, "  ICE \u00a0 cream\t", true],
    [iceCream, "ice-cream", false],
    [iceCream, "icecream", false],
    [iceCream, "ice cream s", false],
    [withHyphen, "ice-cream", true],
    [withHyphen, "Ice\u2010Cream", true],
    [withHyphen, "icecream", false],
    [dont, "Don\u2019t", true],
    [dont, "DON\uff07T", true],
    [{ word: "Don\u2019t" }, "don't", true],
    [{ word: "go", acceptedAnswers: null }, "ｇｏ", true],
    // an answer that normalises to nothing is wrong even against an empty accepted answer
    [withHyphen, "", false],
    [withHyphen, "   ", false],
    [{ word: "", acceptedAnswers: [""] }, "\u3000", false],
  ])("%j judges %j as %s", (word, answer, correct) => {
    expect(isAnswerCorrect(word, answer)).toBe(correct);
  });
});

describe("evaluateAnswer", () => {
  const word: AnswerKey = { word: "New York", acceptedAnswers: [] };

  it.each<[string, boolean, string, boolean]>([
    [" new york ", false, "correct", true],
    ["new york", true, "correct_with_hint", true],
    ["newyork", true, "wrong", false],
    ["", false, "wrong", false],
  ])("%j (hinted %s) is %s", (answer, hinted, result, isCorrect) => {
    expect(evaluateAnswer(word, answer, hinted)).toEqual({
      result,
      isCorrect,
      normalizedAnswer: answer.trim().toLowerCase(),
      expectedAnswer: "New York",
    });
  });
});
