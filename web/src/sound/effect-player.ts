// The typewriter sounds. Each file plays through a pool of two audio elements so that fast
// typing can restart a sound while the previous one still rings; a file that is missing or
// refused is synthesised from then on, so the learner always hears feedback. Every play
// answers a promise that resolves when the sound has ended and never rejects.

import { clamp } from "../shared/lib/clamp";
import { defaultRandom, randomItem, type RandomSource } from "../shared/lib/random";
import { synthesizeEffect, type EffectKind, type SynthContext } from "./effect-synth";

export type { EffectKind } from "./effect-synth";

export const keyFiles = ["audio/key-01.wav", "audio/key-02.wav", "audio/key-03.wav"] as const;

export const effectFiles = {
  backspace: "audio/backspace.wav",
  submit: "audio/submit.wav",
  correct: "audio/correct.wav",
  wrong: "audio/wrong.wav",
  pageTurn: "audio/page-turn.wav",
  pageTurnBack: "audio/page-turn-back.wav",
} as const satisfies Record<Exclude<EffectKind, "key">, string>;

/** Files quieter than the rest; every other file plays at gain 1. */
const fileGains: Readonly<Record<string, number>> = { "audio/key-02.wav": 0.79 };

/** How long each synthesised effect counts as sounding (ms). */
export const fallbackDurations: Readonly<Record<EffectKind, number>> = {
  key: 60,
  backspace: 120,
  submit: 80,
  correct: 340,
  wrong: 320,
  pageTurn: 460,
  pageTurnBack: 460,
};

/** A play that neither ends nor fails counts as ended after this long (ms). */
export const playSafetyMs = 1600;

const preloadOrder: readonly string[] = [
  ...keyFiles,
  effectFiles.backspace,
  effectFiles.submit,
  effectFiles.correct,
  effectFiles.wrong,
  effectFiles.pageTurn,
  effectFiles.pageTurnBack,
];

const typingFiles: readonly string[] = [...keyFiles, effectFiles.backspace];

/** The part of an audio element the player uses. */
export interface EffectAudio {
  src: string;
  preload: string;
  volume: number;
  currentTime: number;
  load(): void;
  play(): Promise<void> | void;
  addEventListener(type: "ended" | "error", listener: () => void): void;
  removeEventListener(type: "ended" | "error", listener: () => void): void;
}

export interface EffectEnvironment {
  /** Makes an empty audio element; null where the page has none. */
  createAudio: (() => EffectAudio) | null;
  /** Makes the Web Audio context; null where there is none. */
  createContext: () => SynthContext | null;
  random: RandomSource;
}

interface Pool {
  elements: EffectAudio[];
  cursor: number;
  missing: boolean;
  gain: number;
}

function browserEnvironment(): EffectEnvironment {
  const hasAudio = typeof window !== "undefined" && typeof window.Audio === "function";
  return {
    createAudio: hasAudio ? () => new window.Audio() : null,
    createContext: () => {
      if (typeof window === "undefined") return null;
      const Context =
        window.AudioContext ??
        (window as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
      if (!Context) return null;
      try {
        return new Context();
      } catch {
        return null;
      }
    },
    random: defaultRandom,
  };
}

export class EffectPlayer {
  enabled = true;
  volume = 0.55;
  readonly pools = new Map<string, Pool>();
  preloaded = false;
  context: SynthContext | null = null;
  feedbackCompletion: Promise<void> = Promise.resolve();
  private readonly env: EffectEnvironment;

  constructor(env: Partial<EffectEnvironment> = {}) {
    this.env = { ...browserEnvironment(), ...env };
  }

  /**
   * Makes every pool once, so that the first sounds start without a delay. With `pace`, one pool
   * is made each time `pace` calls back (in the same order), so that making the audio elements
   * never holds the page for long at a stretch.
   */
  preload(pace?: (next: () => void) => void): void {
    if (this.preloaded || !this.env.createAudio) return;
    this.preloaded = true;
    if (!pace) {
      for (const path of preloadOrder) this.poolFor(path);
      return;
    }
    const makeFrom = (index: number): void => {
      const path = preloadOrder[index];
      if (path === undefined) return;
      this.poolFor(path);
      pace(() => makeFrom(index + 1));
    };
    pace(() => makeFrom(0));
  }

  setEnabled(enabled: boolean): void {
    this.enabled = enabled;
  }

  setVolume(volume: number): void {
    // A value that is no number at all would make every element refuse it; keep the last one.
    if (!Number.isFinite(volume)) return;
    this.volume = clamp(volume, 0, 1);
    for (const pool of this.pools.values()) {
      for (const element of pool.elements) element.volume = this.volume * pool.gain;
    }
  }

  /** Called at the first user input: web views may keep the audio context suspended until then. */
  unlock(): void {
    if (!this.enabled) return;
    const context = this.audioContext();
    if (!context) return;
    try {
      context.resume().catch(() => {
        // Still suspended: the next synthesis tries again.
      });
    } catch {
      // As above.
    }
  }

  playKey(): Promise<void> {
    const path = randomItem(keyFiles, this.env.random) ?? keyFiles[0];
    return this.play("key", path);
  }

  playBackspace(): Promise<void> {
    return this.play("backspace", effectFiles.backspace);
  }

  playSubmit(): Promise<void> {
    return this.play("submit", effectFiles.submit);
  }

  playCorrect(): Promise<void> {
    this.feedbackCompletion = this.play("correct", effectFiles.correct);
    return this.feedbackCompletion;
  }

  playWrong(): Promise<void> {
    this.feedbackCompletion = this.play("wrong", effectFiles.wrong);
    return this.feedbackCompletion;
  }

  playPageTurn(back = false): Promise<void> {
    return back
      ? this.play("pageTurnBack", effectFiles.pageTurnBack)
      : this.play("pageTurn", effectFiles.pageTurn);
  }

  /** Resolves when the latest correct or wrong sound has ended. */
  waitForFeedback(): Promise<void> {
    return this.feedbackCompletion;
  }

  private audioContext(): SynthContext | null {
    if (!this.context) this.context = this.env.createContext();
    return this.context;
  }

  private poolFor(path: string): Pool | null {
    const existing = this.pools.get(path);
    if (existing) return existing;
    const createAudio = this.env.createAudio;
    if (!createAudio) return null;

    const gain = fileGains[path] ?? 1;
    const pool: Pool = { elements: [], cursor: 0, missing: false, gain };
    const onError = () => {
      if (pool.missing) return;
      pool.missing = true;
      console.warn(`[Quillpad] 音效缺失，已启用 Web Audio 回退：${path}`);
    };
    for (let i = 0; i < 2; i += 1) {
      const element = createAudio();
      element.preload = "auto";
      element.volume = this.volume * gain;
      element.addEventListener("error", onError);
      element.src = `/${path}`;
      element.load();
      pool.elements.push(element);
    }
    this.pools.set(path, pool);
    return pool;
  }

  /** A new click cuts the one before it: every typing element falls silent first. */
  private silenceTyping(): void {
    for (const path of typingFiles) {
      for (const element of this.pools.get(path)?.elements ?? []) element.volume = 0;
    }
  }

  private synthesize(kind: EffectKind): void {
    try {
      synthesizeEffect(this.audioContext(), kind, this.volume, this.env.random);
    } catch {
      // Silence: the caller still hears from the promise after the fall-back duration.
    }
  }

  private synthesizeAndWait(kind: EffectKind): Promise<void> {
    this.synthesize(kind);
    return new Promise((resolve) => setTimeout(resolve, fallbackDurations[kind]));
  }

  private play(kind: EffectKind, path: string): Promise<void> {
    if (!this.enabled) return Promise.resolve();
    try {
      const pool = this.poolFor(path);
      if (kind === "key" || kind === "backspace") this.silenceTyping();
      if (!pool || pool.missing) return this.synthesizeAndWait(kind);
      return this.playElement(kind, pool);
    } catch {
      return this.synthesizeAndWait(kind);
    }
  }

  private playElement(kind: EffectKind, pool: Pool): Promise<void> {
    const element = pool.elements[pool.cursor % pool.elements.length];
    pool.cursor += 1;
    if (!element) return this.synthesizeAndWait(kind);

    return new Promise<void>((resolve) => {
      let settled = false;
      let failed = false;
      let timer: ReturnType<typeof setTimeout> | undefined;

      const finish = () => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        element.removeEventListener("ended", finish);
        element.removeEventListener("error", onFailure);
        resolve();
      };
      // Only the first failure counts, and only while the sound has not ended.
      const fallBack = (markMissing: boolean) => {
        if (settled || failed) return;
        failed = true;
        if (markMissing) pool.missing = true;
        this.synthesize(kind);
        clearTimeout(timer);
        timer = setTimeout(finish, fallbackDurations[kind]);
      };
      const onFailure = () => fallBack(true);

      try {
        element.volume = this.volume * pool.gain;
        element.currentTime = 0;
        element.addEventListener("ended", finish);
        element.addEventListener("error", onFailure);
        timer = setTimeout(finish, playSafetyMs);
        const started = element.play();
        if (started && typeof started.then === "function") started.then(undefined, onFailure);
      } catch {
        fallBack(false);
      }
    });
  }
}

export const effectPlayer = new EffectPlayer();
