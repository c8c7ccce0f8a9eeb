// Stand-ins for the audio elements and the Web Audio context, for the sound tests.

import type { EffectAudio } from "./effect-player";
import type {
  SynthBuffer,
  SynthBufferSource,
  SynthContext,
  SynthFilter,
  SynthGain,
  SynthNode,
  SynthOscillator,
  SynthParam,
} from "./effect-synth";

type AudioEvent = "ended" | "error";

export class FakeAudio implements EffectAudio {
  src = "";
  preload = "";
  volume = 1;
  currentTime = 3;
  loads = 0;
  plays = 0;
  /** What `play` does: by default the platform accepts the play. */
  onPlay: () => Promise<void> | void = () => Promise.resolve();
  private readonly listeners = new Map<AudioEvent, Set<() => void>>();

  load(): void {
    this.loads += 1;
  }

  play(): Promise<void> | void {
    this.plays += 1;
    return this.onPlay();
  }

  addEventListener(type: AudioEvent, listener: () => void): void {
    const set = this.listeners.get(type) ?? new Set();
    set.add(listener);
    this.listeners.set(type, set);
  }

  removeEventListener(type: AudioEvent, listener: () => void): void {
    this.listeners.get(type)?.delete(listener);
  }

  listenerCount(type: AudioEvent): number {
    return this.listeners.get(type)?.size ?? 0;
  }

  emit(type: AudioEvent): void {
    for (const listener of [...(this.listeners.get(type) ?? [])]) listener();
  }
}

export class FakeParam implements SynthParam {
  value = 0;
  readonly events: Array<[kind: "set" | "ramp", value: number, time: number]> = [];
  setValueAtTime(value: number, time: number): void {
    this.events.push(["set", value, time]);
  }
  exponentialRampToValueAtTime(value: number, time: number): void {
    this.events.push(["ramp", value, time]);
  }
}

class FakeNode implements SynthNode {
  readonly targets: SynthNode[] = [];
  connect(destination: SynthNode): void {
    this.targets.push(destination);
  }
}

export class FakeOscillator extends FakeNode implements SynthOscillator {
  type: OscillatorType = "sine";
  readonly frequency = new FakeParam();
  started = -1;
  stopped = -1;
  start(when: number): void {
    this.started = when;
  }
  stop(when: number): void {
    this.stopped = when;
  }
}

export class FakeGain extends FakeNode implements SynthGain {
  readonly gain = new FakeParam();
}

export class FakeFilter extends FakeNode implements SynthFilter {
  type: BiquadFilterType = "lowpass";
  readonly frequency = new FakeParam();
  readonly Q = new FakeParam();
}

export class FakeBuffer implements SynthBuffer {
  readonly data: Float32Array;
  constructor(readonly length: number) {
    this.data = new Float32Array(length);
  }
  getChannelData(): Float32Array {
    return this.data;
  }
}

export class FakeBufferSource extends FakeNode implements SynthBufferSource {
  buffer: SynthBuffer | null = null;
  readonly playbackRate = new FakeParam();
  started = -1;
  start(when: number): void {
    this.started = when;
  }
}

export class FakeAudioContext implements SynthContext {
  currentTime = 2;
  readonly sampleRate = 48000;
  readonly destination = new FakeNode();
  resumes = 0;
  readonly oscillators: FakeOscillator[] = [];
  readonly gains: FakeGain[] = [];
  readonly filters: FakeFilter[] = [];
  readonly sources: FakeBufferSource[] = [];

  resume(): Promise<void> {
    this.resumes += 1;
    return Promise.resolve();
  }
  createGain(): FakeGain {
    const node = new FakeGain();
    this.gains.push(node);
    return node;
  }
  createOscillator(): FakeOscillator {
    const node = new FakeOscillator();
    this.oscillators.push(node);
    return node;
  }
  createBiquadFilter(): FakeFilter {
    const node = new FakeFilter();
    this.filters.push(node);
    return node;
  }
  createBuffer(_channels: number, length: number): FakeBuffer {
    return new FakeBuffer(length);
  }
  createBufferSource(): FakeBufferSource {
    const node = new FakeBufferSource();
    this.sources.push(node);
    return node;
  }

  /** The starting frequency of every tone played so far, in order. */
  toneFrequencies(): number[] {
    return this.oscillators.map((oscillator) => oscillator.frequency.events[0]?.[1] ?? NaN);
  }
}
