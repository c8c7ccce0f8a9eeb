import { EffectPlayer, effectFiles, keyFiles } from "./effect-player";
import { FakeAudio, FakeAudioContext } from "./test-support";

interface Bed {
  player: EffectPlayer;
  made: FakeAudio[];
  context: FakeAudioContext;
  /** The elements of one file's pool. */
  elementsOf: (path: string) => FakeAudio[];
}

function makeBed(options: { random?: () => number; audio?: boolean } = {}): Bed {
  const made: FakeAudio[] = [];
  const context = new FakeAudioContext();
  const player = new EffectPlayer({
    createAudio:
      options.audio === false
        ? null
        : () => {
            const element = new FakeAudio();
            made.push(element);
            return element;
          },
    createContext: () => context,
    random: options.random ?? (() => 0),
  });
  const elementsOf = (path: string) => made.filter((element) => element.src === `/${path}`);
  return { player, made, context, elementsOf };
}

/** Advances the fake clock and tells whether the promise has resolved by then. */
async function resolvedAfter(promise: Promise<void>, ms: number): Promise<boolean> {
  let resolved = false;
  void promise.then(() => (resolved = true));
  await vi.advanceTimersByTimeAsync(ms);
  return resolved;
}

const allFiles = [...keyFiles, ...Object.values(effectFiles)];

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("EffectPlayer pools and volumes", () => {
  it("preloads two elements per file, once, scaled by each file's gain", () => {
    const { player, made, elementsOf } = makeBed();
    player.preload();
    player.preload();

    expect(made).toHaveLength(2 * allFiles.length);
    expect([...player.pools.keys()]).toEqual(allFiles);
    for (const element of made) {
      expect(element.preload).toBe("auto");
      expect(element.loads).toBe(1);
    }
    for (const element of made) {
      const expected = element.src === "/audio/key-02.wav" ? 0.4345 : 0.55;
      expect(element.volume).toBeCloseTo(expected, 10);
    }

    player.setVolume(1.2);
    for (const element of elementsOf("audio/key-02.wav")) expect(element.volume).toBeCloseTo(0.79);
    for (const element of elementsOf("audio/submit.wav")) expect(element.volume).toBe(1);
    player.setVolume(-1);
    expect(made.every((element) => element.volume === 0)).toBe(true);
  });

  it("paced, makes one pool per call-back in the same order, skipping one a play has made", () => {
    const { player, made } = makeBed();
    const waiting: (() => void)[] = [];
    player.preload((next) => waiting.push(next));
    expect(made).toHaveLength(0);
    waiting.shift()!();
    expect([...player.pools.keys()]).toEqual(allFiles.slice(0, 1));
    void player.playSubmit();
    while (waiting.length > 0) waiting.shift()!();
    expect(made).toHaveLength(2 * allFiles.length);
    expect(new Set(player.pools.keys())).toEqual(new Set(allFiles));
    player.preload((next) => waiting.push(next));
    expect(waiting).toHaveLength(0);
  });

  it("makes a pool on the spot at the first play of a file that was not preloaded", () => {
    const { player, made } = makeBed();
    void player.playSubmit();
    expect([...player.pools.keys()]).toEqual(["audio/submit.wav"]);
    expect(made).toHaveLength(2);
    expect(made[0]!.plays).toBe(1);
  });

  it("plays a file's two elements in turn from the start", () => {
    const { player, elementsOf } = makeBed();
    for (let i = 0; i < 3; i += 1) void player.playSubmit();
    const [first, second] = elementsOf("audio/submit.wav");
    expect([first!.plays, second!.plays]).toEqual([2, 1]);
    expect(first!.currentTime).toBe(0);
    expect(second!.currentTime).toBe(0);
  });

  it("silences every typing sound before a key or backspace plays", () => {
    const { player, elementsOf } = makeBed({ random: () => 0.5 });
    player.preload();
    void player.playKey();
    const [keyElement] = elementsOf("audio/key-02.wav");
    expect(keyElement!.plays).toBe(1);
    expect(keyElement!.volume).toBeCloseTo(0.4345);

    void player.playBackspace();
    expect(keyElement!.volume).toBe(0);
    expect(elementsOf("audio/key-01.wav").every((element) => element.volume === 0)).toBe(true);
    expect(elementsOf("audio/backspace.wav")[0]!.volume).toBe(0.55);
    // Other sounds are not cut.
    expect(elementsOf("audio/submit.wav")[0]!.volume).toBe(0.55);
  });
});

describe("EffectPlayer playing", () => {
  it("resolves when the sound ends and stops listening then", async () => {
    const { player, elementsOf } = makeBed();
    const played = player.playCorrect();
    const [element] = elementsOf("audio/correct.wav");
    element!.emit("ended");
    expect(await resolvedAfter(played, 0)).toBe(true);
    expect(element!.listenerCount("ended")).toBe(0);
  });

  it("resolves a play that neither ends nor fails after 1600 ms", async () => {
    const { player } = makeBed();
    const played = player.playPageTurn(true);
    expect(await resolvedAfter(played, 1599)).toBe(false);
    expect(await resolvedAfter(played, 1)).toBe(true);
  });

  it("falls back to synthesis for a missing file, warning once, and waits its duration", async () => {
    const { player, elementsOf, context } = makeBed();
    player.preload();
    for (const element of elementsOf("audio/correct.wav")) element.emit("error");
    expect(console.warn).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledWith(
      "[Quillpad] 音效缺失，已启用 Web Audio 回退：audio/correct.wav",
    );

    void player.playCorrect();
    expect(elementsOf("audio/correct.wav").every((element) => element.plays === 0)).toBe(true);
    expect(context.toneFrequencies()).toEqual([660, 880]);
    const feedback = player.waitForFeedback();
    expect(await resolvedAfter(feedback, 339)).toBe(false);
    expect(await resolvedAfter(feedback, 1)).toBe(true);
  });

  it("switches a refused file to synthesis for good, without a warning", async () => {
    const { player, elementsOf, context } = makeBed();
    player.preload();
    const refused = vi.fn(() => Promise.reject(new DOMException("not allowed", "NotAllowedError")));
    for (const element of elementsOf("audio/wrong.wav")) element.onPlay = refused;

    const played = player.playWrong();
    expect(refused).toHaveBeenCalledTimes(1);
    expect(await resolvedAfter(played, 319)).toBe(false);
    expect(context.toneFrequencies()).toEqual([170, 130]);
    expect(await resolvedAfter(played, 1)).toBe(true);

    void player.playWrong();
    expect(refused).toHaveBeenCalledTimes(1);
    expect(context.toneFrequencies()).toEqual([170, 130, 170, 130]);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it("synthesises once without marking the file when playing throws", async () => {
    const { player, elementsOf, context } = makeBed();
    void player.playSubmit();
    const [, second] = elementsOf("audio/submit.wav");
    second!.onPlay = () => {
      throw new Error("decoder gone");
    };
    const thrown = player.playSubmit();
    expect(context.toneFrequencies()).toEqual([180]);
    expect(await resolvedAfter(thrown, 80)).toBe(true);
    expect(player.pools.get("audio/submit.wav")!.missing).toBe(false);
  });

  it("without audio elements preloads nothing and synthesises; without Web Audio it is silent", async () => {
    const { player, context } = makeBed({ audio: false });
    player.preload();
    expect(player.pools.size).toBe(0);
    const key = player.playKey();
    expect(context.toneFrequencies()).toEqual([1600]);
    expect(await resolvedAfter(key, 60)).toBe(true);

    const silent = new EffectPlayer({ createAudio: null, createContext: () => null });
    expect(await resolvedAfter(silent.playPageTurn(), 460)).toBe(true);
  });

  it("when disabled resolves every play at once, sounds nothing and does not unlock", async () => {
    const createContext = vi.fn(() => null);
    const disabled = new EffectPlayer({ createAudio: () => new FakeAudio(), createContext });
    disabled.setEnabled(false);
    expect(await resolvedAfter(disabled.playCorrect(), 0)).toBe(true);
    expect(await resolvedAfter(disabled.waitForFeedback(), 0)).toBe(true);
    disabled.unlock();
    expect(createContext).not.toHaveBeenCalled();
    expect(disabled.pools.size).toBe(0);
  });

  it("waitForFeedback follows the newest correct or wrong sound", async () => {
    const { player, elementsOf } = makeBed();
    expect(await resolvedAfter(player.waitForFeedback(), 0)).toBe(true);
    void player.playCorrect();
    void player.playWrong();
    const feedback = player.waitForFeedback();
    elementsOf("audio/correct.wav")[0]!.emit("ended");
    expect(await resolvedAfter(feedback, 0)).toBe(false);
    elementsOf("audio/wrong.wav")[0]!.emit("ended");
    expect(await resolvedAfter(feedback, 0)).toBe(true);
  });

  it("unlock makes the audio context and resumes it", () => {
    const { player, context } = makeBed();
    player.unlock();
    expect(player.context).toBe(context);
    expect(context.resumes).toBe(1);
  });
});
