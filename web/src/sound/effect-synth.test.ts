import { paperNoiseSamples, synthesizeEffect } from "./effect-synth";
import { FakeAudioContext } from "./test-support";

describe("synthesizeEffect", () => {
  it("plays the answer tones as falling triangle tones scaled by the volume", () => {
    const context = new FakeAudioContext();
    synthesizeEffect(context, "correct", 0.5);

    expect(context.resumes).toBe(1);
    expect(context.toneFrequencies()).toEqual([660, 880]);
    const [first, second] = context.oscillators;
    expect(first!.type).toBe("triangle");
    expect(first!.frequency.events).toEqual([
      ["set", 660, 2],
      ["ramp", 660 * 0.72, 2.09],
    ]);
    expect(first!.started).toBe(2);
    expect(first!.stopped).toBeCloseTo(2.1);
    expect(second!.started).toBeCloseTo(2.1);
    // Each tone's own envelope: from near silence to peak × volume and back.
    const envelope = context.gains[1]!.gain.events;
    expect(envelope[0]).toEqual(["set", 0.0001, 2]);
    expect(envelope[1]![1]).toBeCloseTo(0.03);
    expect(envelope[2]).toEqual(["ramp", 0.0001, 2.09]);
  });

  it("keeps the lowest end frequency at 60 Hz and the lowest peak at 0.0002", () => {
    const context = new FakeAudioContext();
    synthesizeEffect(context, "wrong", 0);
    expect(context.toneFrequencies()).toEqual([170, 130]);
    const [first, second] = context.oscillators;
    expect(first!.frequency.events[1]![1]).toBeCloseTo(170 * 0.72);
    expect(second!.frequency.events[1]![1]).toBeCloseTo(130 * 0.72);
    expect(context.gains[1]!.gain.events[1]![1]).toBe(0.0002);
  });

  it.each([
    ["pageTurn", 0.4, 1800, 0],
    ["pageTurnBack", 0.46, 1400, 0.92],
  ] as const)("turns a page (%s) with filtered noise", (kind, seconds, lowPass, rate) => {
    const context = new FakeAudioContext();
    synthesizeEffect(context, kind, 0.6, () => 0.5);
    expect(context.oscillators).toHaveLength(0);
    const [source] = context.sources;
    expect(source!.buffer?.getChannelData(0)).toHaveLength(Math.floor(48000 * seconds));
    expect(source!.playbackRate.value).toBe(rate);
    expect(source!.started).toBe(2);
    expect(context.filters.map((filter) => [filter.type, filter.frequency.value])).toEqual([
      ["lowpass", lowPass],
      ["highpass", 120],
    ]);
    expect(context.gains[0]!.gain.value).toBe(0.6);
  });

  it("is silent without a context and swallows a failing one", () => {
    expect(() => synthesizeEffect(null, "key", 1)).not.toThrow();
    const broken = new FakeAudioContext();
    broken.createOscillator = () => {
      throw new Error("closed");
    };
    broken.resume = () => Promise.reject(new Error("suspended"));
    expect(() => synthesizeEffect(broken, "submit", 1)).not.toThrow();
  });
});

describe("paperNoiseSamples", () => {
  it("starts silent and stays within a small range", () => {
    let flip = 1;
    const samples = paperNoiseSamples(2000, () => (flip = 1 - flip) * 0.999);
    expect(Math.abs(samples[0]!)).toBe(0);
    const peak = Math.max(...Array.from(samples, Math.abs));
    expect(peak).toBeGreaterThan(0.01);
    expect(peak).toBeLessThan(1);
  });
});
