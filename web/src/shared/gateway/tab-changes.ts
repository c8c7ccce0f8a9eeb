// Word between the tabs of one origin that the browser store has changed. The store announces
// each change it has committed; every other tab of the page hears it on a BroadcastChannel and
// reads what it shows afresh. The message carries no data: the stored entries stay the only
// truth, and a tab that misses a message is no worse off than before.

/** How a tab hears of the changes other tabs commit, and tells them of its own. */
export interface TabChanges {
  /** Tells every other tab that this one has committed a change. */
  announce(): void;
  /** Calls `listener` whenever another tab has committed a change; answers the unsubscribe. */
  subscribe(listener: () => void): () => void;
}

export const tabChangesChannelName = "quillpad.changes.v1";

/** A tab with no one to tell: the desktop window, a test's own store. */
export const noTabChanges: TabChanges = {
  announce: () => {},
  subscribe: () => () => {},
};

type ChannelMaker = (name: string) => BroadcastChannel | null;

const browserChannel: ChannelMaker = (name) =>
  typeof BroadcastChannel === "function" ? new BroadcastChannel(name) : null;

/**
 * The changes of the tabs of this origin over one BroadcastChannel, opened on first use. A
 * browser without BroadcastChannel keeps each tab on its own, as before: every change still reads
 * the stored entries afresh, so none is lost, only shown later.
 */
export class BroadcastTabChanges implements TabChanges {
  private channel: BroadcastChannel | null | undefined;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly name: string = tabChangesChannelName,
    private readonly open: ChannelMaker = browserChannel,
  ) {}

  announce(): void {
    this.opened()?.postMessage("changed");
  }

  subscribe(listener: () => void): () => void {
    this.opened();
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  private opened(): BroadcastChannel | null {
    if (this.channel === undefined) {
      this.channel = this.open(this.name);
      if (this.channel) {
        this.channel.onmessage = () => {
          for (const listener of [...this.listeners]) listener();
        };
      }
    }
    return this.channel;
  }
}
