// How far the browser store's first open has got, for the boot screen to say why the learner
// waits: opening as usual, waiting for a tab of an earlier version to let go of the database, or
// moving a book kept in an earlier layout into the records of this one.

export type OpenStatus =
  | { phase: "opening" }
  | { phase: "blocked" }
  /** `total` is null while the earlier book is still being read. */
  | { phase: "moving"; moved: number; total: number | null }
  | { phase: "open" };

/** The current status and who listens to it (shaped for React's `useSyncExternalStore`). */
export class OpenWatch {
  private current: OpenStatus = { phase: "opening" };
  private readonly listeners = new Set<() => void>();

  readonly get = (): OpenStatus => this.current;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  set(status: OpenStatus): void {
    this.current = status;
    for (const listener of [...this.listeners]) listener();
  }
}

/** The status of a store that never waits or moves anything (the desktop window's). */
const open: OpenStatus = { phase: "open" };
export const alwaysOpen: Pick<OpenWatch, "get" | "subscribe"> = {
  get: () => open,
  subscribe: () => () => {},
};
