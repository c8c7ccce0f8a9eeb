import { mottos, nextMotto, pickMotto, resultTag } from "./mottos";

describe("mottos", () => {
  it("holds the 44 mottos in order, two lines each", () => {
    expect(mottos).toHaveLength(44);
    expect(mottos[0]!.lines).toEqual(["把遗忘，", "交给曲线。"]);
    expect(mottos[21]!.lines).toEqual(["不积跬步，", "无以至千里。"]);
    expect(mottos[43]!.lines).toEqual(["日拱一卒，", "功不唐捐。"]);
  });

  it.each([
    [0, 0],
    [0.5, 22],
    [0.99999999, 43],
    [1, 43],
    [-2, 0],
  ])("pickMotto with the draw %s gives %s", (draw, index) => {
    expect(pickMotto(() => draw)).toBe(index);
  });

  it("nextMotto never answers the index it was given", () => {
    for (let index = 0; index < 44; index += 1) {
      for (const draw of [0, 0.3, 0.999, 1]) {
        const next = nextMotto(index, () => draw);
        expect(next).not.toBe(index);
        expect(next).toBeGreaterThanOrEqual(0);
        expect(next).toBeLessThan(44);
      }
    }
  });

  it("folds an index out of range into it first", () => {
    expect(nextMotto(-1, () => 0)).toBe(0); // -1 is 43; the next one wraps to 0
    expect(nextMotto(44, () => 0)).toBe(1); // 44 is 0
    expect(nextMotto(5.9, () => 0)).toBe(6);
    expect(nextMotto(43, () => 1)).toBe(42);
  });

  it.each([
    ["correct", "// correct"],
    ["correct_with_hint", "// hinted"],
    ["wrong", "// retry"],
    ["skipped", "// skipped"],
    [null, "// new"],
  ] as const)("the tag of %s is %s", (result, tag) => {
    expect(resultTag(result)).toBe(tag);
  });
});
