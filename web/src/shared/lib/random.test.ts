import { clampRandom, randomIndex, randomItem, type RandomSource } from "./random";

/** A source that answers the given values in turn and counts its calls. */
function sequence(...values: number[]) {
  let calls = 0;
  const random: RandomSource = () => values[calls++ % values.length]!;
  return { random, calls: () => calls };
}

describe("random draws", () => {
  // source value -> index among 4
  it.each([
    [0, 0],
    [0.26, 1],
    [0.999, 3],
    [1, 3],
    [7, 3],
    [-0.5, 0],
    [Number.NaN, 0],
  ])("a source answering %d gives index %d of four", (value, index) => {
    const source = sequence(value);
    expect(randomIndex(4, source.random)).toBe(index);
    expect(source.calls()).toBe(1);
  });

  it("clamps to [0, 0.999999999] and handles empty ranges", () => {
    expect(clampRandom(() => 1)).toBe(0.999999999);
    expect(randomIndex(0, () => 0.5)).toBe(-1);
    expect(randomIndex(-3, () => 0.5)).toBe(-1);
    expect(randomItem([], () => 0.5)).toBeUndefined();
    expect(randomItem(["a", "b", "c"], () => 0.5)).toBe("b");
  });
});
