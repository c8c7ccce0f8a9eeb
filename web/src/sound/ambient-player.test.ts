import {
  AmbientPlayer,
  ambientPlayWarning,
  type AmbientAudio,
  type UnlockTarget,
} from "./ambient-player";

/** An audio element that records every volume it is given, with the fake clock's time. */
class FakeLoopAudio implements AmbientAudio {
  src = "";
  loop = false;
  paused = true;
  loads = 0;
  readonly volumes: Array<{ at: number; src: string; volume: number }> = [];
  /** What `play` does: by default the platform accepts it at once. */
  onPlay: () => Promise<void> = () => Promise.resolve();
  private level = 1;

  get volume(): number {
    return this.level;
  }

  set volume(value: number) {
    this.level = value;
    this.volumes.push({ at: Date.now(), src: this.src, volume: value });
  }

  play(): Promise<void> {
    this.paused = false;
    return this.onPlay().catch((error: unknown) => {
      this.paused = true;
      throw error;
    });
  }

  pause(): void {
    this.paused = true;
  }

  load(): void {
    this.loads += 1;
  }

  removeAttribute(name: string): void {
    if (name === "src") this.src = "";
  }
}

/** Records listeners so a test can fire the learner's first input. */
class FakeTarget implements UnlockTarget {
  readonly listeners = new Map<string, Set<() => void>>();

  addEventListener(type: string, listener: () => void): void {
    const set = this.listeners.get(type) ?? new Set();
    set.add(listener);
    this.listeners.set(type, set);
  }

  removeEventListener(type: string, listener: () => void): void {
    this.listeners.get(type)?.delete(listener);
  }

  fire(type: string): void {
    for (const listener of [...(this.listeners.get(type) ?? [])]) listener();
  }

  count(): number {
    return [...this.listeners.values()].reduce((sum, set) => sum + set.size, 0);
  }
}

function refusal(name: string): Error {
  const error = new Error("play() refused");
  error.name = name;
  return error;
}

let audio: FakeLoopAudio;
let target: FakeTarget;
let player: AmbientPlayer;

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  audio = new FakeLoopAudio();
  target = new FakeTarget();
  player = new AmbientPlayer({
    createAudio: () => audio,
    unlockTarget: target,
    now: () => Date.now(),
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Runs the fades: timers and the promises between them. */
const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

describe("AmbientPlayer", () => {
  it("fades rain out over 320 ms and wind in over 700 ms, in 40 ms steps", async () => {
    player.sync("rain", 0.5);
    await advance(1000);
    expect(audio.src).toBe("/ambient/rain.ogg");
    expect(audio.loop).toBe(true);
    expect(audio.volume).toBe(0.5);
    expect(player.playing).toBe(true);

    audio.volumes.length = 0;
    const start = Date.now();
    player.sync("wind", 0.5);
    await advance(1200);

    // The first write is `sync` applying the (unchanged) volume; the fade out follows.
    const [applied, ...out] = audio.volumes.filter((v) => v.src === "/ambient/rain.ogg");
    expect(applied).toEqual({ at: start, src: "/ambient/rain.ogg", volume: 0.5 });
    expect(out.map((v) => v.at - start)).toEqual([0, 40, 80, 120, 160, 200, 240, 280, 320]);
    expect(out[0]?.volume).toBe(0.5);
    expect(out.at(-1)?.volume).toBe(0);
    expect(out[4]?.volume).toBeCloseTo(0.5 * (1 - 160 / 320));

    const into = audio.volumes.filter((v) => v.src === "/ambient/wind.ogg");
    // The new source starts silent, then the fade in steps from there to the volume.
    expect(into[0]).toEqual({ at: start + 320, src: "/ambient/wind.ogg", volume: 0 });
    const fadeIn = into.slice(1);
    const offsets = fadeIn.map((v) => v.at - start - 320);
    expect(offsets).toEqual(Array.from({ length: 19 }, (_, i) => i * 40));
    expect(fadeIn[10]?.volume).toBeCloseTo((0.5 * 400) / 700);
    expect(fadeIn.at(-1)?.volume).toBe(0.5);
    expect(player.fadeActive).toBe(false);
  });

  it("never plays wind when rain → wind → off come within 100 ms", async () => {
    player.sync("rain", 0.6);
    await advance(1000);
    const plays = vi.spyOn(audio, "play");

    player.sync("wind", 0.6);
    await advance(60);
    const reached = audio.volume;
    expect(reached).toBeLessThan(0.6);
    player.sync("off", 0.6);
    await advance(40);
    // The fade for off goes on from where the one for wind stopped.
    expect(audio.volume).toBeLessThan(reached);
    await advance(1000);

    expect(plays).not.toHaveBeenCalled();
    expect(audio.volumes.some((v) => v.src === "/ambient/wind.ogg")).toBe(false);
    expect(audio.paused).toBe(true);
    expect(audio.src).toBe("");
    expect(audio.loads).toBe(1);
    expect(audio.volume).toBe(0);
    expect(player.playing).toBe(false);
  });

  it("only changes the volume when synced to the same loop", async () => {
    player.sync("rain", 0.5);
    await advance(1000);
    const plays = vi.spyOn(audio, "play");
    player.sync("rain", 0.2);
    expect(audio.volume).toBe(0.2);
    expect(plays).not.toHaveBeenCalled();
  });

  it("steers a fade in towards a volume changed on the way", async () => {
    player.sync("birds", 0.8);
    await advance(200);
    player.setVolume(0.1);
    await advance(1000);
    expect(audio.volume).toBe(0.1);
  });

  it("keeps a volume change during a fade out for the next loop", async () => {
    player.sync("rain", 0.5);
    await advance(1000);
    player.sync("wind", 0.5);
    await advance(80);
    player.setVolume(0.9);
    // The fade out goes on towards silence.
    await advance(40);
    expect(audio.volume).toBeLessThan(0.5);
    await advance(1200);
    expect(audio.src).toBe("/ambient/wind.ogg");
    expect(audio.volume).toBe(0.9);
  });

  it("stays silent after an autoplay refusal and starts on the first click or key", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    audio.onPlay = () => Promise.reject(refusal("NotAllowedError"));
    player.sync("fireplace", 0.4);
    await advance(100);
    expect(player.playing).toBe(false);
    expect(player.retryPending).toBe(true);
    expect(warn).not.toHaveBeenCalled();
    expect(target.listeners.get("pointerdown")?.size).toBe(1);
    expect(target.listeners.get("keydown")?.size).toBe(1);

    audio.onPlay = () => Promise.resolve();
    target.fire("keydown");
    expect(target.count()).toBe(0);
    await advance(1000);
    expect(player.playing).toBe(true);
    expect(player.retryPending).toBe(false);
    expect(audio.src).toBe("/ambient/fireplace.ogg");
    expect(audio.volume).toBe(0.4);
  });

  it("warns about any other failed start, and a retry after off does nothing", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const failure = refusal("NotSupportedError");
    audio.onPlay = () => Promise.reject(failure);
    player.sync("rain", 0.4);
    await advance(100);
    expect(warn).toHaveBeenCalledWith(ambientPlayWarning, failure);

    player.sync("off", 0.4);
    await advance(100);
    const plays = vi.spyOn(audio, "play");
    target.fire("pointerdown");
    await advance(100);
    expect(plays).not.toHaveBeenCalled();
    expect(target.count()).toBe(0);
  });

  it("does nothing where the page has no audio elements", async () => {
    const silent = new AmbientPlayer({ createAudio: () => null, unlockTarget: target });
    silent.sync("rain", 0.5);
    await advance(1000);
    expect(silent.current).toBe("rain");
    expect(silent.playing).toBe(false);
    expect(silent.volume).toBe(0.5);
  });
});
