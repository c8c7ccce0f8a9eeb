// The page's one speech service. It picks a back-end once at start (the web view's own voices,
// or the system voices through the native speech commands), follows the accent, rate and volume
// settings, and speaks one text at a time: every `speak` stops what is playing first. Speaking
// never throws to the caller; failures go to the console.

import { hasHostBridge, invoke } from "../shared/bridge";
import { clamp } from "../shared/lib/clamp";
import { speechWarnings } from "./speech-texts";
import { chooseVoice, isEnglishLang, type SpeechVoice } from "./voices";

/**
 * "web": the web view's speech synthesis; "sapi": the system voices through the native
 * commands; "plugin": a mobile host's speech plug-in, which this build has no host for and so
 * never chooses.
 */
export type SpeechBackend = "web" | "sapi" | "plugin";

type SpeechCommandName = "tts_list_voices" | "tts_speak" | "tts_stop";
export type SpeechInvoke = (command: SpeechCommandName, args?: object) => Promise<unknown>;

/** The web view's speech synthesis, reduced to what the service needs. */
export interface WebSpeechPort {
  voices(): readonly SpeechSynthesisVoice[];
  /** Hands one utterance to the platform; `done` runs on its end or error event. May throw. */
  speak(
    request: { text: string; voice: SpeechSynthesisVoice; rate: number; volume: number },
    done: () => void,
  ): void;
  cancel(): void;
  /** Listens for a changed voice list; answers the function that stops listening. */
  onVoicesChanged(listener: () => void): () => void;
}

export interface SpeechEnvironment {
  /** Null where the page has no speech synthesis or no utterance constructor. */
  web: WebSpeechPort | null;
  /** The shell's invoke; null when the host bridge is absent (not on the desktop). */
  invoke: SpeechInvoke | null;
}

export interface SpeechSettings {
  accent?: string;
  rate?: number;
  volume?: number;
}

/** The least time any utterance is given before it counts as finished (ms). */
export const speechTimeFloorMs = 6000;
/** How long the web view's voice may take for a text of n UTF-16 units (ms). */
export const webSpeechTimeLimit = (n: number): number => Math.max(speechTimeFloorMs, 180 * n);
/** How long a system voice may take for a text of n UTF-16 units (ms). */
export const nativeSpeechTimeLimit = (n: number): number =>
  Math.max(speechTimeFloorMs, 400 * n + 4000);

/** How long the start waits for the web view to list its voices (ms). */
const webVoicesWaitMs = 400;

interface ActiveUtterance {
  finish: () => void;
}

function browserWebSpeech(): WebSpeechPort | null {
  if (typeof window === "undefined") return null;
  const synth = window.speechSynthesis;
  const Utterance = window.SpeechSynthesisUtterance;
  if (!synth || typeof Utterance !== "function") return null;
  return {
    voices: () => synth.getVoices(),
    speak: ({ text, voice, rate, volume }, done) => {
      const utterance = new Utterance(text);
      utterance.lang = voice.lang;
      utterance.rate = rate;
      utterance.pitch = 1;
      utterance.volume = volume;
      utterance.voice = voice;
      utterance.onend = done;
      utterance.onerror = done;
      synth.speak(utterance);
    },
    cancel: () => synth.cancel(),
    onVoicesChanged: (listener) => {
      synth.addEventListener("voiceschanged", listener);
      return () => synth.removeEventListener("voiceschanged", listener);
    },
  };
}

function browserEnvironment(): SpeechEnvironment {
  return {
    web: browserWebSpeech(),
    invoke: hasHostBridge() ? (command, args) => invoke(command, args) : null,
  };
}

/** Reads the answer of `tts_list_voices`: English entries with an id, named by their id if blank. */
export function toNativeVoices(answer: unknown): SpeechVoice[] {
  if (!Array.isArray(answer)) return [];
  const voices: SpeechVoice[] = [];
  for (const entry of answer as unknown[]) {
    if (typeof entry !== "object" || entry === null) continue;
    const { id, name, lang } = entry as { id?: unknown; name?: unknown; lang?: unknown };
    if (typeof id !== "string" || typeof lang !== "string" || !isEnglishLang(lang)) continue;
    const shownName = typeof name === "string" && name.trim() !== "" ? name : id;
    voices.push({ id, name: shownName, lang, localService: true });
  }
  return voices;
}

export class SpeechService {
  readonly webSupported: boolean;
  readonly desktop: boolean;
  /** A mobile host's plug-in path; no such host is built, so it never applies. */
  readonly mobileTts = false;
  private readonly listeners = new Set<() => void>();
  webVoices: readonly SpeechSynthesisVoice[] = [];
  webVoice: SpeechSynthesisVoice | null = null;
  nativeVoices: SpeechVoice[] = [];
  nativeVoice: SpeechVoice | null = null;
  backend: SpeechBackend | null = null;
  available = false;
  initialized = false;
  private initPromise: Promise<void> | null = null;
  private fallbackPromise: Promise<void> | null = null;
  accent = "auto";
  rate = 0.9;
  volume = 1;
  generation = 0;
  nativeSpeaking = false;
  private active: ActiveUtterance | null = null;
  private readonly web: WebSpeechPort | null;
  private readonly native: SpeechInvoke | null;

  constructor(env: Partial<SpeechEnvironment> = {}) {
    const { web, invoke: native } = { ...browserEnvironment(), ...env };
    this.web = web;
    this.native = native;
    this.webSupported = this.web !== null;
    this.desktop = this.native !== null;
    this.web?.onVoicesChanged(() => this.handleVoicesChanged());
    void this.initialize();
  }

  /** Starts the one back-end resolution; every later call answers the same promise. */
  initialize(): Promise<void> {
    if (!this.initPromise) {
      this.initPromise = this.resolveBackend()
        .catch((error: unknown) => console.error(error))
        .finally(() => {
          this.initialized = true;
        });
    }
    return this.initPromise;
  }

  isSupported(): boolean {
    return this.webSupported || this.desktop || this.mobileTts;
  }

  isAvailable(): boolean {
    return this.available;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  getSnapshot = (): boolean => this.available;

  getBackendSnapshot = (): SpeechBackend | null => this.backend;

  /** Resolves when the text has been spoken, stopped or timed out, or at once; never rejects. */
  async speak(text: string): Promise<void> {
    const spoken = text.trim();
    if (spoken === "") return;
    this.stop();
    const generation = this.generation;
    if (!this.initialized) await this.initialize();
    if (generation !== this.generation) return;

    if (this.backend === "web" && this.webVoice) return this.speakWeb(spoken, this.webVoice);
    if (this.backend === "sapi" && this.nativeVoice) {
      return this.speakNative(spoken, this.nativeVoice);
    }
  }

  /** Stops whatever speaks and cancels a `speak` still waiting for the back-end. */
  stop(): void {
    this.generation += 1;
    this.stopPlayback();
  }

  /** Takes new speech settings; absent or non-finite values change nothing. */
  async configure(settings: SpeechSettings): Promise<void> {
    const accentChanged = settings.accent !== undefined && settings.accent !== this.accent;
    if (accentChanged) this.accent = settings.accent as string;
    if (typeof settings.rate === "number" && Number.isFinite(settings.rate)) {
      this.rate = clamp(settings.rate, 0.5, 1.5);
    }
    if (typeof settings.volume === "number" && Number.isFinite(settings.volume)) {
      this.volume = clamp(settings.volume, 0, 1);
    }
    if (accentChanged) await this.applyAccent();
  }

  private async resolveBackend(): Promise<void> {
    let webChoice: SpeechSynthesisVoice | null = null;
    if (this.web) {
      await this.waitForWebVoices(this.web);
      this.webVoices = this.readWebVoices();
      webChoice = chooseVoice(this.webVoices, this.accent);
      if (webChoice?.localService) {
        this.webVoice = webChoice;
        this.setBackend("web");
        return;
      }
    }
    if (this.desktop) {
      this.nativeVoices = await this.loadNativeVoices();
      const voice = chooseVoice(this.nativeVoices, this.accent);
      if (voice) {
        this.nativeVoice = voice;
        this.setBackend("sapi");
        return;
      }
    }
    if (webChoice) {
      this.webVoice = webChoice;
      this.setBackend("web");
    }
    // Otherwise no back-end, unless voices that arrived meanwhile already set the web one.
  }

  private waitForWebVoices(web: WebSpeechPort): Promise<void> {
    if (this.readWebVoices().length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      let stopListening = () => {};
      const timer = setTimeout(() => done(), webVoicesWaitMs);
      const done = () => {
        clearTimeout(timer);
        stopListening();
        resolve();
      };
      stopListening = web.onVoicesChanged(done);
    });
  }

  private readWebVoices(): readonly SpeechSynthesisVoice[] {
    try {
      return this.web?.voices() ?? [];
    } catch {
      return [];
    }
  }

  private async loadNativeVoices(): Promise<SpeechVoice[]> {
    try {
      return toNativeVoices(await this.callNative("tts_list_voices"));
    } catch (error) {
      console.warn(speechWarnings.listVoicesFailed, error);
      return [];
    }
  }

  /** Calls a speech command; a synchronous throw arrives as a rejection like any other. */
  private callNative(command: SpeechCommandName, args?: object): Promise<unknown> {
    const native = this.native;
    if (!native) return Promise.reject(new Error("no host bridge"));
    try {
      return args === undefined ? native(command) : native(command, args);
    } catch (error) {
      return Promise.reject(error);
    }
  }

  private stopNativeQuietly(): void {
    this.callNative("tts_stop").catch(() => {
      // Nothing is left to stop, or the worker is gone: either way the page goes on.
    });
  }

  private speakWeb(text: string, voice: SpeechSynthesisVoice): Promise<void> {
    const web = this.web;
    if (!web) return Promise.resolve();
    return new Promise((resolve) => {
      let finished = false;
      const utterance: ActiveUtterance = {
        finish: () => {
          if (finished) return;
          finished = true;
          clearTimeout(timer);
          if (this.active === utterance) this.active = null;
          resolve();
        },
      };
      this.active = utterance;
      const timer = setTimeout(utterance.finish, webSpeechTimeLimit(text.length));
      try {
        web.speak({ text, voice, rate: this.rate, volume: this.volume }, utterance.finish);
      } catch {
        utterance.finish();
      }
    });
  }

  private speakNative(text: string, voice: SpeechVoice): Promise<void> {
    return new Promise((resolve) => {
      let finished = false;
      const finish = (timedOut: boolean) => {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        if (timedOut && this.desktop) this.stopNativeQuietly();
        if (this.active === utterance) {
          this.active = null;
          this.nativeSpeaking = false;
        }
        resolve();
      };
      const utterance: ActiveUtterance = { finish: () => finish(false) };
      this.active = utterance;
      this.nativeSpeaking = true;
      const timer = setTimeout(() => finish(true), nativeSpeechTimeLimit(text.length));
      this.callNative("tts_speak", {
        text,
        voiceId: voice.id,
        rate: this.rate,
        volume: this.volume,
      })
        .catch((error: unknown) => console.warn(speechWarnings.speakFailed, error))
        .finally(() => finish(false));
    });
  }

  private stopPlayback(): void {
    if (this.web) {
      try {
        this.web.cancel();
      } catch {
        // Nothing was speaking.
      }
    }
    if (this.desktop && this.nativeSpeaking) {
      this.nativeSpeaking = false;
      this.stopNativeQuietly();
    }
    const active = this.active;
    this.active = null;
    active?.finish();
  }

  private async applyAccent(): Promise<void> {
    if (this.backend === "web") {
      const voice = chooseVoice(this.webVoices, this.accent);
      if (voice) this.webVoice = voice;
      else await this.fallbackFromWeb();
    } else if (this.backend === "sapi") {
      const voice = chooseVoice(this.nativeVoices, this.accent);
      if (voice) this.nativeVoice = voice;
      else await this.fallbackFromWeb();
    }
  }

  private handleVoicesChanged(): void {
    if (this.backend !== null && this.backend !== "web") return;
    this.webVoices = this.readWebVoices();
    const voice = chooseVoice(this.webVoices, this.accent);
    if (this.backend === null) {
      if (voice) {
        this.webVoice = voice;
        this.setBackend("web");
      }
      return;
    }
    if (voice) {
      this.webVoice = voice;
    } else {
      this.webVoice = null;
      void this.fallbackFromWeb();
    }
  }

  /** Leaves the web voices for the system ones; one fall-back runs at a time. */
  private fallbackFromWeb(): Promise<void> {
    if (!this.fallbackPromise) {
      this.fallbackPromise = this.runFallback()
        .catch((error: unknown) => console.error(error))
        .finally(() => {
          this.fallbackPromise = null;
        });
    }
    return this.fallbackPromise;
  }

  private async runFallback(): Promise<void> {
    if (!this.desktop) {
      this.setBackend(null);
      return;
    }
    if (this.nativeVoices.length === 0) this.nativeVoices = await this.loadNativeVoices();
    const voice = chooseVoice(this.nativeVoices, this.accent);
    if (voice) {
      this.nativeVoice = voice;
      this.setBackend("sapi");
      return;
    }
    this.setBackend(null);
  }

  private setBackend(backend: SpeechBackend | null): void {
    const available = backend !== null;
    const changed = backend !== this.backend || available !== this.available;
    this.backend = backend;
    this.available = available;
    if (!changed) return;
    for (const listener of [...this.listeners]) listener();
  }
}

export const speechService = new SpeechService();
