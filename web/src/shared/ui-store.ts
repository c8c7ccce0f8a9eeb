import { create } from "zustand";
import { gateway } from "./gateway";

export type ToastTone = "info" | "success" | "error";

export interface ToastRecord {
  id: number;
  tone: ToastTone;
  message: string;
}

export interface StudyRequest {
  id: number;
  mode: string;
  category: string;
}

export interface UiState {
  /** Notices on screen, oldest first. */
  toasts: ToastRecord[];
  /** The seed warning shown in the frame's banner. */
  bootWarning: string | null;
  /** The database file's path as the back end reports it. */
  databasePath: string;
  /** Every increase asks the word book page to open its word-pack dialog. */
  vocabPackRequest: number;
  /** A pending request to start a practice session. */
  studyRequest: StudyRequest | null;

  pushToast: (message: string, tone?: ToastTone) => void;
  dismissToast: (id: number) => void;
  setBootWarning: (warning: string | null) => void;
  setDatabasePath: (path: string) => void;
  /** Asks the back end for the database file's path and keeps it; a failure rejects unchanged. */
  loadDatabasePath: () => Promise<void>;
  requestVocabPack: () => void;
  requestStudy: (mode: string, category?: string) => void;
  clearStudyRequest: () => void;
}

// Both counters live for the page's lifetime and are never reset, so a page
// can tell a repeated request from one it has already served.
let lastToastId = 0;
let lastStudyRequestId = 0;

export const uiStore = create<UiState>()((set) => ({
  toasts: [],
  bootWarning: null,
  databasePath: "",
  vocabPackRequest: 0,
  studyRequest: null,

  pushToast: (message, tone = "info") => {
    const id = ++lastToastId;
    set((state) => ({ toasts: [...state.toasts, { id, tone, message }] }));
  },
  dismissToast: (id) =>
    set((state) =>
      state.toasts.some((toast) => toast.id === id)
        ? { toasts: state.toasts.filter((toast) => toast.id !== id) }
        : state,
    ),
  setBootWarning: (bootWarning) => set({ bootWarning }),
  setDatabasePath: (databasePath) => set({ databasePath }),
  loadDatabasePath: async () => {
    const databasePath = await gateway.getDatabasePath();
    set({ databasePath });
  },
  requestVocabPack: () => set((state) => ({ vocabPackRequest: state.vocabPackRequest + 1 })),
  requestStudy: (mode, category = "") => {
    const id = ++lastStudyRequestId;
    set({ studyRequest: { id, mode, category } });
  },
  clearStudyRequest: () => set({ studyRequest: null }),
}));
