// Synthesised stand-ins for the effect files: short triangle tones for the typing and answer
// sounds, filtered noise for a turned page. Used whenever a file is missing or cannot be played.
// Every step ignores its own failure: a sound that cannot be made is simply not heard.

import { defaultRandom, type RandomSource } from "../shared/lib/random";

export type EffectKind =
  "key" | "backspace" | "submit" | "correct" | "wrong" | "pageTurn" | "pageTurnBack";

// The part of the Web Audio interface the synthesis uses, so that a test can stand in for it.
export interface SynthParam {
  value: number;
  setValueAtTime(value: number, time: number): unknown;
  exponentialRampToValueAtTime(value: number, time: number): unknown;
}
export interface SynthNode {
  connect(destination: SynthNode): unknown;
}
export interface SynthGain extends SynthNode {
  gain: SynthParam;
}
export interface SynthOscillator extends SynthNode {
  type: OscillatorType;
  frequency: SynthParam;
  start(when: number): void;
  stop(when: number): void;
}
export interface SynthFilter extends SynthNode {
  type: BiquadFilterType;
  frequency: SynthParam;
  Q: SynthParam;
}
export interface SynthBuffer {
  getChannelData(channel: number): Float32Array;
}
export interface SynthBufferSource extends SynthNode {
  buffer: SynthBuffer | null;
  playbackRate: SynthParam;
  start(when: number): void;
}
export interface SynthContext {
  readonly currentTime: number;
  readonly sampleRate: number;
  readonly destination: SynthNode;
  resume(): Promise<void>;
  createGain(): SynthGain;
  createOscillator(): SynthOscillator;
  createBiquadFilter(): SynthFilter;
  createBuffer(channels: number, length: number, sampleRate: number): SynthBuffer;
  createBufferSource(): SynthBufferSource;
}

/** One tone: frequency (Hz), start after the effect's start (s), duration (s), peak gain. */
interface Tone {
  frequency: number;
  offset: number;
  duration: number;
  peak: number;
}

const tones: Record<Exclude<EffectKind, "pageTurn" | "pageTurnBack">, readonly Tone[]> = {
  correct: [
    { frequency: 660, offset: 0, duration: 0.09, peak: 0.06 },
    { frequency: 880, offset: 0.1, duration: 0.14, peak: 0.05 },
  ],
  wrong: [
    { frequency: 170, offset: 0, duration: 0.16, peak: 0.07 },
    { frequency: 130, offset: 0.06, duration: 0.16, peak: 0.04 },
  ],
  backspace: [{ frequency: 420, offset: 0, duration: 0.025, peak: 0.05 }],
  submit: [{ frequency: 180, offset: 0, duration: 0.06, peak: 0.05 }],
  key: [{ frequency: 1600, offset: 0, duration: 0.025, peak: 0.05 }],
};

const silentGain = 0.0001;

function attempt(step: () => void): void {
  try {
    step();
  } catch {
    // An effect that cannot be made is not heard; nothing more to do.
  }
}

function playTone(
  context: SynthContext,
  output: SynthNode,
  start: number,
  tone: Tone,
  volume: number,
): void {
  const end = start + tone.duration;
  const oscillator = context.createOscillator();
  oscillator.type = "triangle";
  oscillator.frequency.setValueAtTime(tone.frequency, start);
  oscillator.frequency.exponentialRampToValueAtTime(Math.max(60, 0.72 * tone.frequency), end);
  const envelope = context.createGain();
  envelope.gain.setValueAtTime(silentGain, start);
  envelope.gain.exponentialRampToValueAtTime(Math.max(0.0002, tone.peak * volume), start + 0.004);
  envelope.gain.exponentialRampToValueAtTime(silentGain, end);
  oscillator.connect(envelope);
  envelope.connect(output);
  oscillator.start(start);
  oscillator.stop(end + 0.01);
}

/**
 * The samples of a turned page: two low-passed noises under an envelope that swells and ends in a
 * bump at about two thirds of its length.
 */
export function paperNoiseSamples(
  count: number,
  random: RandomSource = defaultRandom,
): Float32Array {
  const samples = new Float32Array(count);
  let a = 0;
  let b = 0;
  for (let i = 0; i < count; i += 1) {
    const w = random() * 2 - 1;
    a = 0.72 * a + 0.28 * w;
    b = 0.965 * b + 0.035 * w;
    const m = i / count;
    const envelope = Math.pow(Math.sin(Math.PI * Math.min(1, m / 0.72)), 1.2);
    const bump = Math.exp(-(((m - 0.62) / 0.12) ** 2));
    const shape = envelope * (0.26 + 0.74 * bump);
    samples[i] = (1.15 * a + 2.4 * b + 0.12 * w) * shape * 0.3;
  }
  return samples;
}

function playPaperNoise(
  context: SynthContext,
  start: number,
  back: boolean,
  volume: number,
  random: RandomSource,
): void {
  const length = back ? 0.46 : 0.4;
  const count = Math.max(1, Math.floor(context.sampleRate * length));
  const buffer = context.createBuffer(1, count, context.sampleRate);
  buffer.getChannelData(0).set(paperNoiseSamples(count, random));

  const source = context.createBufferSource();
  source.buffer = buffer;
  if (back) source.playbackRate.value = 0.92;
  const lowPass = context.createBiquadFilter();
  lowPass.type = "lowpass";
  lowPass.frequency.value = back ? 1400 : 1800;
  lowPass.Q.value = 0.5;
  const highPass = context.createBiquadFilter();
  highPass.type = "highpass";
  highPass.frequency.value = 120;
  const gain = context.createGain();
  gain.gain.value = volume;

  source.connect(lowPass);
  lowPass.connect(highPass);
  highPass.connect(gain);
  gain.connect(context.destination);
  source.start(start);
}

/** Plays the synthesised form of an effect now; without a context nothing sounds. */
export function synthesizeEffect(
  context: SynthContext | null,
  kind: EffectKind,
  volume: number,
  random: RandomSource = defaultRandom,
): void {
  if (!context) return;
  attempt(() => {
    context.resume().catch(() => {
      // A context the browser keeps suspended stays silent until the next user input.
    });
  });
  attempt(() => {
    const start = context.currentTime;
    if (kind === "pageTurn" || kind === "pageTurnBack") {
      playPaperNoise(context, start, kind === "pageTurnBack", volume, random);
      return;
    }
    const output = context.createGain();
    output.gain.value = 1;
    output.connect(context.destination);
    for (const tone of tones[kind]) {
      attempt(() => playTone(context, output, start + tone.offset, tone, volume));
    }
  });
}
