// The study page's timed behaviour: speaking and moving on after an answer, speaking the word
// of a dictation card, and putting the focus on the answer line.

import { useEffect, type RefObject } from "react";
import { effectPlayer } from "../../sound/effect-player";
import { speechService } from "../../sound/speech-service";
import type { PracticePhase } from "../session-store";

/** The pause between a correct answer's feedback (or its spoken word) and the next card. */
export const autoAdvanceMs = 1350;
/** The pause before a dictation card speaks its word. */
export const dictationSpeechDelayMs = 180;

export interface AfterAnswerOptions {
  /** Phase "correct" or "wrong" with the chooser hidden and a current word; else null. */
  outcome: Extract<PracticePhase, "correct" | "wrong"> | null;
  word: string;
  speechReady: boolean;
  autoPronounce: boolean;
  autoNext: boolean;
  advance: () => void;
}

/**
 * After an answer: once the feedback sound has ended, speak the word (when set), then after a
 * correct answer with automatic advance draw the next card. Leaving the outcome, or a change of
 * any option, cancels what is pending and stops speech.
 */
export function useAfterAnswer(options: AfterAnswerOptions): void {
  const { outcome, word, speechReady, autoPronounce, autoNext, advance } = options;
  useEffect(() => {
    if (outcome === null) return;
    let cancelled = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const run = async () => {
      if (speechReady && autoPronounce) {
        // The store plays the feedback sound right after it shows the result; look one turn later.
        await Promise.resolve();
        await effectPlayer.waitForFeedback();
        if (cancelled) return;
        await speechService.speak(word);
        if (cancelled) return;
      }
      if (outcome === "correct" && autoNext) timer = setTimeout(advance, autoAdvanceMs);
    };
    void run();
    return () => {
      cancelled = true;
      clearTimeout(timer);
      speechService.stop();
    };
    // `advance` is a store action and never changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [outcome, word, speechReady, autoPronounce, autoNext]);
}

/** A dictation card speaks its word shortly after it is shown, and again after a retry. */
export function useDictationSpeech(active: boolean, word: string, cardId: string | null): void {
  useEffect(() => {
    if (!active) return;
    const timer = setTimeout(() => void speechService.speak(word), dictationSpeechDelayMs);
    return () => {
      clearTimeout(timer);
      speechService.stop();
    };
  }, [active, word, cardId]);
}

/** While a card waits for an answer, the answer line takes focus on the next frame. */
export function useAnswerFocus(
  active: boolean,
  cardId: string | null,
  input: RefObject<HTMLInputElement>,
): void {
  useEffect(() => {
    if (!active) return;
    const frame = requestAnimationFrame(() => input.current?.focus());
    return () => cancelAnimationFrame(frame);
  }, [active, cardId, input]);
}
