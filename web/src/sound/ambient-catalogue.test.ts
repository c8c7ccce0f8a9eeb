import { ambientSoundIds } from "../settings/settings-model";
import {
  ambientLoopFor,
  ambientLoops,
  ambientUrl,
  clampAmbientVolume,
  normalizeAmbientId,
} from "./ambient-catalogue";

describe("the ambient catalogue", () => {
  it("lists the six loops in the settings' id order, each served from /ambient/", () => {
    expect(ambientLoops.map((loop) => loop.id)).toEqual([...ambientSoundIds]);
    expect(ambientLoops.map((loop) => [loop.label, loop.en, loop.icon])).toEqual([
      ["雨声", "RAIN", "rain"],
      ["咖啡馆", "CAFÉ", "coffee"],
      ["壁炉", "HEARTH", "flame"],
      ["鸟鸣", "BIRDS", "bird"],
      ["夏夜虫鸣", "NIGHT", "moon"],
      ["风声", "WIND", "wind"],
    ]);
    expect(ambientUrl("summer-night")).toBe("/ambient/summer-night.ogg");
    expect(ambientUrl("off")).toBe("");
    expect(ambientUrl("thunder")).toBe("");
  });

  it.each([
    [0.5, 0.5],
    [0, 0],
    [1, 1],
    [-0.2, 0],
    [1.7, 1],
    [Number.NaN, 0.35],
    [Number.POSITIVE_INFINITY, 0.35],
    ["0.5", 0.35],
    [null, 0.35],
    [undefined, 0.35],
  ])("clampAmbientVolume(%s) is %s", (value, expected) => {
    expect(clampAmbientVolume(value)).toBe(expected);
  });

  it.each([
    ["rain", "rain"],
    ["coffee-shop", "coffee-shop"],
    ["off", "off"],
    ["", "off"],
    [undefined, "off"],
    [null, "off"],
    ["RAIN", "off"],
    ["thunder", "off"],
    ["toString", "off"],
    [3, "off"],
  ])("normalizeAmbientId(%s) is %s", (value, expected) => {
    expect(normalizeAmbientId(value)).toBe(expected);
  });

  it("finds an entry only for a catalogue id", () => {
    expect(ambientLoopFor("wind")?.file).toBe("wind.ogg");
    expect(ambientLoopFor("off")).toBeNull();
    expect(ambientLoopFor("constructor")).toBeNull();
  });
});
