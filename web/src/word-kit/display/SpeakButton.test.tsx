import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { defaultSettings } from "../../settings/settings-model";
import { settingsStore } from "../../settings/settings-store";
import { speechService } from "../../sound/speech-service";
import { SpeakButton } from "./SpeakButton";
import { useSpeechBackend } from "./speech-hooks";

// The page's one speech service, over a web speech port whose voices the test hands out.
const voices = vi.hoisted(() => {
  let list: SpeechSynthesisVoice[] = [];
  const listeners = new Set<() => void>();
  return {
    set(next: SpeechSynthesisVoice[]) {
      list = next;
      for (const listener of [...listeners]) listener();
    },
    port: {
      voices: () => list,
      speak: () => {},
      cancel: () => {},
      onVoicesChanged: (listener: () => void) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    },
  };
});

vi.mock("../../sound/speech-service", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../sound/speech-service")>();
  return { ...actual, speechService: new actual.SpeechService({ web: voices.port, invoke: null }) };
});

const englishVoice = {
  default: true,
  lang: "en-US",
  localService: true,
  name: "English",
  voiceURI: "en-US",
} as SpeechSynthesisVoice;

function BackendProbe() {
  return <output>{useSpeechBackend() ?? "none"}</output>;
}

beforeAll(async () => {
  // No voice yet: the service settles on no back-end.
  await speechService.initialize();
});

beforeEach(() => {
  settingsStore.setState({ settings: { ...defaultSettings } });
});

describe("SpeakButton", () => {
  it("appears as soon as the speech service finds a voice", async () => {
    render(
      <>
        <SpeakButton text="apple" />
        <BackendProbe />
      </>,
    );
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.getByRole("status")).toHaveTextContent("none");

    act(() => voices.set([englishVoice]));
    const button = await screen.findByRole("button", { name: "朗读 apple" });
    expect(button).toHaveClass("speak-btn", "speak-btn--chip", "speak-btn--icon");
    expect(button).toHaveAttribute("title", "朗读 apple");
    expect(screen.getByRole("status")).toHaveTextContent("web");
  });

  it("speaks the untrimmed text when clicked", async () => {
    act(() => voices.set([englishVoice]));
    const speak = vi.spyOn(speechService, "speak").mockResolvedValue();
    render(
      <SpeakButton
        text=" look up "
        variant="row"
        showLabel
        label="朗读单词"
        ariaLabel="朗读词组"
      />,
    );
    const button = await screen.findByRole("button", { name: "朗读词组" });
    expect(button).toHaveClass("speak-btn--row");
    expect(button).not.toHaveClass("speak-btn--icon");
    expect(button).toHaveTextContent("朗读单词");
    await userEvent.click(button);
    expect(speak).toHaveBeenCalledWith(" look up ");
  });

  it("shows the default label and renders nothing for blank text or with pronunciation off", async () => {
    act(() => voices.set([englishVoice]));
    const { rerender } = render(<SpeakButton text="apple" showLabel />);
    await waitFor(() => expect(screen.getByRole("button")).toHaveTextContent("朗读"));
    rerender(<SpeakButton text="   " />);
    expect(screen.queryByRole("button")).toBeNull();
    rerender(<SpeakButton text="apple" />);
    act(() =>
      settingsStore.setState({ settings: { ...defaultSettings, pronunciationEnabled: false } }),
    );
    expect(screen.queryByRole("button")).toBeNull();
  });
});
