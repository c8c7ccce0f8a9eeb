import { buildNewWord } from "../../shared/records";
import {
  changedFormFields,
  checkWordForm,
  formToWordInput,
  initialFormValues,
  wordFormSummary,
  type WordFormValues,
} from "./word-form";

const blank = initialFormValues(null, "");
const form = (changes: Partial<WordFormValues>): WordFormValues => ({ ...blank, ...changes });

describe("the word form's validation", () => {
  it("names every failing field in one summary line, in the order of the form", () => {
    const checked = checkWordForm(form({ word: "   ", meaningsText: " ；\n " }));
    expect(checked).toEqual({
      ok: false,
      errors: { word: "请输入英文单词", meaningsText: "至少填写一个中文释义" },
    });
    if (checked.ok) return;
    expect(wordFormSummary(checked.errors)).toBe(
      "英文单词：请输入英文单词；中文释义：至少填写一个中文释义",
    );
  });

  it.each([
    [2.5, "难度必须是 1–5 的整数"],
    [0, "难度必须为 1–5"],
    [6, "难度必须为 1–5"],
    // Both rules fail; only the first message of the field counts.
    [7.5, "难度必须是 1–5 的整数"],
  ])("refuses the difficulty %s with %s", (difficulty, message) => {
    const checked = checkWordForm(form({ word: "a", meaningsText: "一", difficulty }));
    expect(checked).toEqual({ ok: false, errors: { difficulty: message } });
  });
});

describe("formToWordInput", () => {
  it("splits meanings at semicolons and line breaks, tags at either comma and 、", () => {
    const checked = checkWordForm(
      form({
        word: "  reflection ",
        meaningsText: "反射；倒影\n 深思 ",
        acceptedAnswersText: "reflexion; ",
        tagsText: "考研，名词、 阅读",
        category: "  ",
        phonetic: "/rɪˈflekʃn/",
        groupId: "g_1",
        difficulty: 4,
      }),
    );
    if (!checked.ok) throw new Error("the form should pass");
    expect(formToWordInput(checked.data)).toEqual({
      word: "reflection",
      meanings: ["反射", "倒影", "深思"],
      acceptedAnswers: ["reflexion"],
      phonetic: "/rɪˈflekʃn/",
      exampleSentence: null,
      notes: null,
      category: "",
      groupId: "g_1",
      tags: ["考研", "名词", "阅读"],
      difficulty: 4,
    });
  });

  it("gives a null group for 未分组, so an edit clears the group", () => {
    const checked = checkWordForm(form({ word: "a", meaningsText: "一" }));
    if (!checked.ok) throw new Error("the form should pass");
    expect(formToWordInput(checked.data)).toMatchObject({ groupId: null, category: "核心词汇" });
  });
});

describe("the form's starting values", () => {
  it("starts a new word with the default category, or 核心词汇 without one, at difficulty 2", () => {
    expect(initialFormValues(null, "考研")).toMatchObject({ category: "考研", difficulty: 2 });
    expect(blank).toMatchObject({ word: "", category: "核心词汇", groupId: "" });
  });

  it("starts an edit from the word: one meaning per line, tags joined by commas", () => {
    const word = {
      ...buildNewWord(
        { word: "slender", meanings: ["苗条的", "微薄的"], tags: ["形容词", "阅读"] },
        0,
      ),
      groupId: "g_1",
      difficulty: 3,
    };
    expect(initialFormValues(word, "考研")).toEqual({
      word: "slender",
      meaningsText: "苗条的\n微薄的",
      acceptedAnswersText: "",
      phonetic: "",
      exampleSentence: "",
      notes: "",
      category: "核心词汇",
      groupId: "g_1",
      tagsText: "形容词, 阅读",
      difficulty: 3,
    });
  });
});

describe("the fields an edit changed", () => {
  // Meanings that hold a semicolon and a tag with a comma read back differently through the form.
  const word = {
    ...buildNewWord(
      {
        word: "reflection",
        meanings: ["反射；倒影", "深思"],
        tags: ["名词,阅读"],
        notes: "reflect v.",
      },
      0,
    ),
    groupId: "g_1",
  };
  const opening = initialFormValues(word, "考研");
  const submit = (changes: Partial<WordFormValues>) => {
    const checked = checkWordForm({ ...opening, ...changes });
    if (!checked.ok) throw new Error("the form should pass");
    return changedFormFields(opening, formToWordInput(checked.data));
  };

  it.each<[string, Partial<WordFormValues>, object]>([
    ["nothing", {}, {}],
    ["blanks around the word only", { word: " reflection  " }, {}],
    [
      "the notes",
      { notes: "reflect v.；reflective adj." },
      { notes: "reflect v.；reflective adj." },
    ],
    ["the notes cleared", { notes: "" }, { notes: null }],
    ["the group, to none", { groupId: "" }, { groupId: null }],
    ["one meaning", { meaningsText: "反射\n倒影\n沉思" }, { meanings: ["反射", "倒影", "沉思"] }],
    [
      "the difficulty and the tags",
      { difficulty: 4, tagsText: "名词" },
      { difficulty: 4, tags: ["名词"] },
    ],
  ])("%s", (_case, changes, patch) => {
    expect(submit(changes)).toEqual(patch);
  });
});
