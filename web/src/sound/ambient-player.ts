// The one ambient player: a single looping audio element that fades out of one loop and into
// the next. Every transition raises a token; after each await only the newest transition may
// touch the element, and every new fade cancels the one still running.

import {
  ambientOff,
  ambientUrl,
  clampAmbientVolume,
  defaultAmbientVolume,
  type AmbientSound,
} from "./ambient-catalogue";

export const fadeOutMs = 320;
export const fadeInMs = 700;
export const fadeStepMs = 40;

export const ambientPlayWarning = "Quillpad 环境音播放失败";

/** The part of an audio element the player uses. */
export interface AmbientAudio {
  src: string;
  loop: boolean;
  volume: number;
  play(): Promise<void> | void;
  pause(): void;
  load(): void;
  removeAttribute(name: string): void;
}

/** Where the player listens for the learner's first input after a refused start. */
export interface UnlockTarget {
  addEventListener(type: string, listener: () => void, options: AddEventListenerOptions): void;
  removeEventListener(type: string, listener: () => void, options: EventListenerOptions): void;
}

export interface AmbientEnvironment {
  /** A new audio element, or null where the page has none. */
  createAudio: () => AmbientAudio | null;
  unlockTarget: UnlockTarget | null;
  now: () => number;
}

function browserEnvironment(): AmbientEnvironment {
  return {
    createAudio: () => (typeof Audio === "function" ? new Audio() : null),
    unlockTarget: typeof window !== "undefined" ? window : null,
    now: () => Date.now(),
  };
}

const unlockEvents = ["pointerdown", "keydown"] as const;

function errorName(error: unknown): string {
  if (typeof error !== "object" || error === null) return "";
  const name = (error as { name?: unknown }).name;
  return typeof name === "string" ? name : "";
}

export class AmbientPlayer {
  audio: AmbientAudio | null = null;
  current: AmbientSound = ambientOff;
  volume = defaultAmbientVolume;
  token = 0;
  playing = false;
  fadeActive = false;
  cancelFade: (() => void) | null = null;
  retryPending = false;
  unlockBound = false;
  private readonly env: AmbientEnvironment;

  constructor(env: Partial<AmbientEnvironment> = {}) {
    this.env = { ...browserEnvironment(), ...env };
  }

  /** Applies the volume, then moves to the loop when it differs from the current one. */
  sync(id: AmbientSound, volume: number): void {
    this.setVolume(volume);
    if (id === this.current) return;
    this.current = id;
    void this.transition(id);
  }

  /** Takes a new volume; a steady loop follows at once, a fade in steers towards it. */
  setVolume(volume: number): void {
    this.volume = clampAmbientVolume(volume);
    if (this.audio && this.playing && !this.fadeActive) this.audio.volume = this.volume;
  }

  private async transition(id: AmbientSound): Promise<void> {
    const token = ++this.token;
    this.retryPending = false;
    this.audio ??= this.env.createAudio();
    const audio = this.audio;
    if (!audio) return;

    if (this.playing && !(await this.fade(audio, 0, fadeOutMs, token))) return;
    if (token !== this.token) return;
    audio.pause();
    this.playing = false;

    if (id === ambientOff) {
      audio.removeAttribute("src");
      audio.load();
      return;
    }

    audio.src = ambientUrl(id);
    audio.loop = true;
    audio.volume = 0;
    try {
      await audio.play();
    } catch (error) {
      if (token !== this.token) return;
      this.playing = false;
      this.retryPending = true;
      this.armUnlockRetry();
      if (errorName(error) !== "NotAllowedError") console.warn(ambientPlayWarning, error);
      return;
    }
    if (token !== this.token) return;
    this.playing = true;
    await this.fade(audio, () => this.volume, fadeInMs, token);
  }

  /**
   * Moves the element's volume to the target in 40 ms steps, the first at once. A function
   * target is read at every step (a fade in follows the player's volume). Resolves true when
   * it reached the end while its token was still the newest.
   */
  private fade(
    audio: AmbientAudio,
    target: number | (() => number),
    duration: number,
    token: number,
  ): Promise<boolean> {
    this.cancelFade?.();
    return new Promise<boolean>((resolve) => {
      let timer: ReturnType<typeof setTimeout> | null = null;
      let settled = false;
      const finish = (reached: boolean) => {
        if (settled) return;
        settled = true;
        if (timer !== null) clearTimeout(timer);
        if (this.cancelFade === cancel) this.cancelFade = null;
        if (token === this.token) this.fadeActive = false;
        resolve(reached);
      };
      const cancel = () => finish(false);
      this.cancelFade = cancel;
      this.fadeActive = true;
      const targetNow = () => (typeof target === "function" ? target() : target);

      if (!(Number.isFinite(duration) && duration > 0)) {
        audio.volume = clampAmbientVolume(targetNow());
        finish(token === this.token);
        return;
      }
      const start = this.env.now();
      const from = audio.volume;
      const step = () => {
        timer = null;
        if (token !== this.token) return finish(false);
        const progress = Math.min(1, Math.max(0, (this.env.now() - start) / duration));
        audio.volume = clampAmbientVolume(from + (targetNow() - from) * progress);
        if (progress >= 1) return finish(token === this.token);
        timer = setTimeout(step, fadeStepMs);
      };
      step();
    });
  }

  /** After a refused start: the learner's next press or key starts the current loop again. */
  private armUnlockRetry(): void {
    const target = this.env.unlockTarget;
    if (this.unlockBound || !target) return;
    this.unlockBound = true;
    const onInput = () => {
      for (const type of unlockEvents) target.removeEventListener(type, onInput, { capture: true });
      this.unlockBound = false;
      if (!this.retryPending || this.current === ambientOff) return;
      this.retryPending = false;
      void this.transition(this.current);
    };
    for (const type of unlockEvents) {
      target.addEventListener(type, onInput, { capture: true, once: true });
    }
  }
}

export const ambientPlayer = new AmbientPlayer();
