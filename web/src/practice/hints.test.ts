import {
  buildHintView,
  extraHintLimit,
  hiddenHint,
  initialHint,
  maskableIndexes,
  revealExtraLetter,
} from "./hints";

describe("extraHintLimit", () => {
  // text -> how many letters may be shown in all (only ASCII letters and digits count)
  it.each([
    ["", 0],
    ["-'. ", 0],
    ["a", 0],
    ["é-a", 0],
    ["ox", 1],
    ["cat", 1],
    ["café", 1],
    ["four", 2],
    ["apple", 2],
    ["e-mail", 2],
    ["orange", 3],
    ["ice cream", 4],
    ["0123456789", 5],
  ])("%j allows %d", (text, limit) => {
    expect(extraHintLimit(text)).toBe(limit);
  });
});

describe("hint views", () => {
  it("hides letters and digits only, with three blanks where a phrase has one", () => {
    expect(maskableIndexes("ice cream")).toEqual([0, 1, 2, 4, 5, 6, 7, 8]);
    const view = buildHintView("ice cream", [4, 0, 4]);
    expect(view.revealedIndexes).toEqual([0, 4]);
    expect(view.displayChars).toEqual(["i", null, null, " ", "c", null, null, null, null]);
    expect(view.maskedWord).toBe("i _ _   c _ _ _ _");
    expect(hiddenHint("don't 2").maskedWord).toBe("_ _ _ ' _   _");
    expect(hiddenHint("naïve").displayChars).toEqual([null, null, "ï", null, null]);
  });

  it("shows one random letter at the start, or none in a word without letters", () => {
    expect(initialHint("cat", () => 0).revealedIndexes).toEqual([0]);
    expect(initialHint("a-b", () => 0.99).maskedWord).toBe("_ - b");
    expect(initialHint("...", () => 0.5)).toEqual(hiddenHint("..."));
  });

  it("allows no extra letter in a word of two or three letters and one in a word of four", () => {
    for (const text of ["ox", "cat"]) {
      expect(
        revealExtraLetter(text, initialHint(text, () => 0).revealedIndexes, () => 0),
      ).toBeNull();
    }
    const extra = revealExtraLetter("four", [1], () => 0);
    expect(extra?.revealedIndexes).toEqual([0, 1]);
    expect(extra?.maskedWord).toBe("f o _ _");
    expect(revealExtraLetter("four", extra!.revealedIndexes, () => 0)).toBeNull();
  });

  it("reveals only hidden letters and ignores revealed positions that are not letters", () => {
    // "e-mail": position 1 is the hyphen, so only one letter counts as shown.
    const view = revealExtraLetter("e-mail", [1, 5, 5], () => 0.99);
    expect(view?.revealedIndexes).toEqual([4, 5]);
    for (const draw of [0, 0.5, 0.99]) {
      const next = revealExtraLetter("abcdefgh", [0, 2, 4], () => draw);
      expect([1, 3, 5, 6, 7]).toContain(next?.revealedIndexes.find((i) => ![0, 2, 4].includes(i)));
    }
  });

  it("answers null once every letter is shown", () => {
    expect(revealExtraLetter("ab", [0, 1], () => 0)).toBeNull();
    expect(revealExtraLetter("", [], () => 0)).toBeNull();
  });
});
