// The speech service's availability and back-end, as values that re-render a component.

import { useSyncExternalStore } from "react";
import { speechService, type SpeechBackend } from "../../sound/speech-service";

export function useSpeechAvailable(): boolean {
  return useSyncExternalStore(speechService.subscribe, speechService.getSnapshot);
}

export function useSpeechBackend(): SpeechBackend | null {
  return useSyncExternalStore(speechService.subscribe, speechService.getBackendSnapshot);
}
