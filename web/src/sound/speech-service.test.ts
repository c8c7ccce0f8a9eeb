import { FakeBridge, installFakeBridge, removeFakeBridge } from "../shared/testing/fakeBridge";
import {
  SpeechService,
  nativeSpeechTimeLimit,
  toNativeVoices,
  webSpeechTimeLimit,
  type WebSpeechPort,
} from "./speech-service";

function webVoice(lang: string, localService = true): SpeechSynthesisVoice {
  const name = `${lang}${localService ? "" : " (online)"}`;
  return { default: false, lang, localService, name, voiceURI: name };
}

interface FakeWebSpeech {
  port: WebSpeechPort;
  spoken: Array<{ text: string; lang: string; rate: number; volume: number; done: () => void }>;
  cancels: number;
  setVoices: (voices: SpeechSynthesisVoice[]) => void;
}

function fakeWebSpeech(initial: SpeechSynthesisVoice[]): FakeWebSpeech {
  let voices = initial;
  const listeners = new Set<() => void>();
  const fake: FakeWebSpeech = {
    spoken: [],
    cancels: 0,
    setVoices: (next) => {
      voices = next;
      for (const listener of [...listeners]) listener();
    },
    port: {
      voices: () => voices,
      speak: ({ text, voice, rate, volume }, done) =>
        fake.spoken.push({ text, lang: voice.lang, rate, volume, done }),
      cancel: () => {
        fake.cancels += 1;
      },
      onVoicesChanged: (listener) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    },
  };
  return fake;
}

const systemVoices = [
  { id: "gmw/en-US", name: "English (America)", lang: "en-US" },
  { id: "gmw/en", name: "English (Great Britain)", lang: "en-GB" },
];

/** A desktop whose worker answers `tts_speak` only when the test says so. */
function desktopBridge(voices: unknown = systemVoices) {
  const bridge = installFakeBridge(new FakeBridge());
  const answers: Array<(failure?: string) => void> = [];
  bridge.on("tts_list_voices", () => voices);
  bridge.on("tts_stop", () => null);
  bridge.on(
    "tts_speak",
    () =>
      new Promise((resolve, reject) =>
        answers.push((failure) => (failure ? reject(failure) : resolve(null))),
      ),
  );
  return { bridge, answers };
}

async function flush(ms = 0): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
}

function tracked(promise: Promise<void>): { done: () => boolean } {
  let resolved = false;
  void promise.then(() => (resolved = true));
  return { done: () => resolved };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  removeFakeBridge();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("SpeechService back-end choice", () => {
  it("on the desktop takes a local English web voice without listing system voices", async () => {
    const { bridge } = desktopBridge();
    const service = new SpeechService({ web: fakeWebSpeech([webVoice("en-US")]).port });
    await service.initialize();
    expect(service.getBackendSnapshot()).toBe("web");
    expect(service.isAvailable()).toBe(true);
    expect(bridge.callsOf("tts_list_voices")).toHaveLength(0);
  });

  it("prefers system voices to a remote web voice, and takes the remote one as the last resort", async () => {
    desktopBridge();
    const withSystem = new SpeechService({
      web: fakeWebSpeech([webVoice("en-US", false)]).port,
    });
    await withSystem.initialize();
    expect(withSystem.backend).toBe("sapi");
    expect(withSystem.nativeVoice?.id).toBe("gmw/en-US");

    removeFakeBridge();
    desktopBridge([]);
    const remoteOnly = new SpeechService({ web: fakeWebSpeech([webVoice("en-GB", false)]).port });
    await remoteOnly.initialize();
    expect(remoteOnly.backend).toBe("web");
    expect(remoteOnly.webVoice?.lang).toBe("en-GB");
  });

  it("waits up to 400 ms for web voices and then has no back-end; speak does nothing", async () => {
    const web = fakeWebSpeech([]);
    const service = new SpeechService({ web: web.port, invoke: null });
    const listener = vi.fn();
    service.subscribe(listener);
    await flush(399);
    expect(service.initialized).toBe(false);
    await flush(1);
    expect(service.initialized).toBe(true);
    expect(service.getSnapshot()).toBe(false);
    expect(listener).not.toHaveBeenCalled();
    await service.speak("hello");
    expect(web.spoken).toHaveLength(0);
    expect(service.isSupported()).toBe(true);
  });

  it("takes web voices that arrive while it waits, and tells its subscribers", async () => {
    const web = fakeWebSpeech([]);
    const service = new SpeechService({ web: web.port, invoke: null });
    const listener = vi.fn();
    service.subscribe(listener);
    web.setVoices([webVoice("en-GB")]);
    await flush();
    expect(service.initialized).toBe(true);
    expect(service.backend).toBe("web");
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("warns and counts the list as empty when listing system voices fails", async () => {
    const { bridge } = desktopBridge();
    bridge.rejectWith("tts_list_voices", "无法读取系统语音");
    const service = new SpeechService({ web: null });
    await service.initialize();
    expect(service.backend).toBeNull();
    expect(console.warn).toHaveBeenCalledWith("Quillpad 无法读取系统语音", "无法读取系统语音");
  });

  it("falls back to system voices when the web view loses its English voices", async () => {
    const { bridge } = desktopBridge();
    const web = fakeWebSpeech([webVoice("en-US")]);
    const service = new SpeechService({ web: web.port });
    await service.initialize();
    web.setVoices([webVoice("de-DE")]);
    await flush();
    expect(service.backend).toBe("sapi");
    expect(bridge.callsOf("tts_list_voices")).toHaveLength(1);

    removeFakeBridge();
    const browserWeb = fakeWebSpeech([webVoice("en-US")]);
    const browser = new SpeechService({ web: browserWeb.port, invoke: null });
    await browser.initialize();
    browserWeb.setVoices([]);
    await flush();
    expect(browser.backend).toBeNull();
    expect(browser.isAvailable()).toBe(false);
  });
});

describe("toNativeVoices", () => {
  it("keeps English entries with an id, named by the id when the name is blank", () => {
    expect(toNativeVoices({ voices: [] })).toEqual([]);
    expect(
      toNativeVoices([
        null,
        { id: 7, name: "x", lang: "en-US" },
        { id: "fr", name: "French", lang: "fr-FR" },
        { id: "a", name: "  ", lang: "en" },
        { id: "b", lang: "en_GB" },
        { id: "c", name: "Clear", lang: "en-US" },
      ]),
    ).toEqual([
      { id: "a", name: "a", lang: "en", localService: true },
      { id: "b", name: "b", lang: "en_GB", localService: true },
      { id: "c", name: "Clear", lang: "en-US", localService: true },
    ]);
  });
});

describe("SpeechService speaking with system voices", () => {
  async function readyDesktop() {
    const desk = desktopBridge();
    const service = new SpeechService({ web: null });
    await service.initialize();
    return { ...desk, service };
  }

  it("speaks the trimmed text with the chosen voice and the configured rate and volume", async () => {
    const { bridge, answers, service } = await readyDesktop();
    await service.configure({ rate: 2, volume: -0.2 });
    expect([service.rate, service.volume]).toEqual([1.5, 0]);
    await service.configure({ rate: Number.NaN, volume: 0.6 });
    const speaking = tracked(service.speak("  apple \n"));
    await flush();
    expect(bridge.callsOf("tts_speak")).toEqual([
      { text: "apple", voiceId: "gmw/en-US", rate: 1.5, volume: 0.6 },
    ]);
    expect(service.nativeSpeaking).toBe(true);
    answers[0]!();
    await flush();
    expect(speaking.done()).toBe(true);
    expect(service.nativeSpeaking).toBe(false);
    expect(bridge.callsOf("tts_stop")).toHaveLength(0);
  });

  it("two quick speaks: one tts_stop, the first resolves, only the second is still spoken", async () => {
    const { bridge, service } = await readyDesktop();
    const first = tracked(service.speak("first"));
    await flush();
    const second = tracked(service.speak("second"));
    await flush();
    expect(first.done()).toBe(true);
    expect(second.done()).toBe(false);
    expect(bridge.callsOf("tts_stop")).toHaveLength(1);
    expect(bridge.callsOf("tts_speak").map((args) => args.text)).toEqual(["first", "second"]);
    expect(service.nativeSpeaking).toBe(true);
  });

  it("a text of blanks does nothing and does not stop the current utterance", async () => {
    const { bridge, service } = await readyDesktop();
    const current = tracked(service.speak("word"));
    await flush();
    await service.speak("   ");
    await flush();
    expect(current.done()).toBe(false);
    expect(bridge.callsOf("tts_stop")).toHaveLength(0);
    expect(bridge.callsOf("tts_speak")).toHaveLength(1);
  });

  it("a speak waits for the back-end, and a stop meanwhile cancels it", async () => {
    const { bridge } = desktopBridge();
    const service = new SpeechService({ web: null });
    const waiting = tracked(service.speak("later"));
    service.stop();
    await flush();
    expect(service.backend).toBe("sapi");
    expect(waiting.done()).toBe(true);
    expect(bridge.callsOf("tts_speak")).toHaveLength(0);
    expect(bridge.callsOf("tts_stop")).toHaveLength(0);

    const spoken = tracked(service.speak("now"));
    await flush();
    expect(bridge.callsOf("tts_speak")).toHaveLength(1);
    expect(spoken.done()).toBe(false);
  });

  it("gives a 10-letter word 8000 ms, then counts it finished and sends tts_stop", async () => {
    const { bridge, service } = await readyDesktop();
    const speaking = tracked(service.speak("typewriter"));
    await flush(7999);
    expect(speaking.done()).toBe(false);
    await flush(1);
    expect(speaking.done()).toBe(true);
    expect(bridge.callsOf("tts_stop")).toHaveLength(1);
  });

  it("warns when speaking is rejected and counts the utterance finished", async () => {
    const { answers, service } = await readyDesktop();
    const speaking = tracked(service.speak("word"));
    await flush();
    answers[0]!("系统语音朗读失败");
    await flush();
    expect(speaking.done()).toBe(true);
    expect(console.warn).toHaveBeenCalledWith("Quillpad 系统语音朗读失败", "系统语音朗读失败");
  });

  it("re-chooses the system voice when the accent changes", async () => {
    const { service } = await readyDesktop();
    await service.configure({ accent: "gb" });
    expect(service.nativeVoice?.id).toBe("gmw/en");
  });
});

describe("SpeechService speaking with web voices", () => {
  async function readyWeb(voices = [webVoice("en-US"), webVoice("en-GB")]) {
    const web = fakeWebSpeech(voices);
    const service = new SpeechService({ web: web.port, invoke: null });
    await service.initialize();
    return { web, service };
  }

  it("hands the platform an utterance and resolves on its end event", async () => {
    const { web, service } = await readyWeb();
    await service.configure({ accent: "gb", rate: 0.7, volume: 0.5 });
    const speaking = tracked(service.speak("colour"));
    await flush();
    expect(web.spoken).toMatchObject([{ text: "colour", lang: "en-GB", rate: 0.7, volume: 0.5 }]);
    web.spoken[0]!.done();
    await flush();
    expect(speaking.done()).toBe(true);
  });

  it.each([
    ["a 10-letter word", "typewriter", 6000],
    ["a 100-character text", "x".repeat(100), 18000],
  ])("gives %s %i ms", async (_case, text, limit) => {
    const { service } = await readyWeb();
    const speaking = tracked(service.speak(text));
    await flush(limit - 1);
    expect(speaking.done()).toBe(false);
    await flush(1);
    expect(speaking.done()).toBe(true);
  });

  it("stop cancels the platform's speech and resolves the pending speak", async () => {
    const { web, service } = await readyWeb();
    const speaking = tracked(service.speak("word"));
    await flush();
    const cancelsBefore = web.cancels;
    service.stop();
    await flush();
    expect(web.cancels).toBe(cancelsBefore + 1);
    expect(speaking.done()).toBe(true);
  });

  it("counts an utterance the platform refuses as finished", async () => {
    const { web, service } = await readyWeb();
    web.port.speak = () => {
      throw new Error("synthesis-failed");
    };
    await expect(service.speak("word")).resolves.toBeUndefined();
  });
});

describe("time limits", () => {
  it.each([
    [1, 6000, 6000],
    [10, 6000, 8000],
    [34, 6120, 17600],
    [100, 18000, 44000],
  ])("for %i units: web %i ms, system %i ms", (n, web, native) => {
    expect(webSpeechTimeLimit(n)).toBe(web);
    expect(nativeSpeechTimeLimit(n)).toBe(native);
  });
});
