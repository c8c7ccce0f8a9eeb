import { addressSession, letterCount, typingSound } from "./study-view";

describe("addressSession", () => {
  // query -> the session it names
  it.each([
    ["mode=due", { mode: "due", category: "" }],
    ["mode=wrong&category=动物", { mode: "wrong", category: "" }],
    ["category=动物", { mode: "category", category: "动物" }],
    ["mode=dictation&category=动物", { mode: "category", category: "动物" }],
    ["mode=dictation", null],
    ["mode=all", null],
    ["category=", null],
    ["", null],
  ])("%j names %j", (query, session) => {
    expect(addressSession(new URLSearchParams(query))).toEqual(session);
  });
});

describe("answer input", () => {
  it("counts only ASCII letters and sounds each change by its length", () => {
    expect(letterCount("e-mail 2 café")).toBe(8);
    expect([typingSound("", "a"), typingSound("ab", "a"), typingSound("a", "b")]).toEqual([
      "key",
      "backspace",
      "key",
    ]);
    expect(typingSound("a", "a")).toBeNull();
  });
});
