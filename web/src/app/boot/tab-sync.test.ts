import { BroadcastTabChanges, WriteWatch, type TabChanges } from "../../shared/gateway";
import { followOtherTabs } from "./tab-sync";

/** The other tabs, as a test drives them: `commit` is a change heard from one of them. */
function otherTabs() {
  const listeners = new Set<() => void>();
  const changes: TabChanges = {
    announce: () => {},
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return { changes, commit: () => listeners.forEach((listener) => listener()) };
}

/** A reload that stays open until the test lets it finish. */
function heldReloads() {
  const finish: (() => void)[] = [];
  const reload = vi.fn(() => new Promise<void>((resolve) => finish.push(resolve)));
  /** Lets the open reload finish, waits for the one it leads to, and lets that one finish. */
  const settle = async (count: number) => {
    finish.shift()!();
    await vi.waitFor(() => expect(reload).toHaveBeenCalledTimes(count));
    finish.shift()!();
    await Promise.resolve();
    await Promise.resolve();
    expect(reload).toHaveBeenCalledTimes(count);
  };
  return { reload, finish, settle };
}

describe("following the other tabs", () => {
  it("reloads on each change heard, and once more for all the changes heard during a reload", async () => {
    const tabs = otherTabs();
    const { reload, settle } = heldReloads();
    const stop = followOtherTabs(tabs.changes, reload, new WriteWatch());

    tabs.commit();
    expect(reload).toHaveBeenCalledTimes(1);
    tabs.commit();
    tabs.commit();
    expect(reload).toHaveBeenCalledTimes(1);
    await settle(2);

    stop();
    tabs.commit();
    expect(reload).toHaveBeenCalledTimes(2);
  });

  it("reloads again when a write was counted during the reload", async () => {
    const tabs = otherTabs();
    const watch = new WriteWatch();
    const { reload, settle } = heldReloads();
    followOtherTabs(tabs.changes, reload, watch);

    tabs.commit();
    // A write of this tab, or a change of another heard in between: either way the reload's
    // reads may be older than what is stored now.
    watch.noteOutsideWrite();
    await settle(2);
  });
});

describe("the change channel between tabs", () => {
  it("tells every other tab of a change, and not the tab that made it", async () => {
    const name = `quillpad.test.${Math.random()}`;
    const [first, second, third] = [1, 2, 3].map(() => new BroadcastTabChanges(name));
    const heard = [vi.fn(), vi.fn(), vi.fn()];
    [first, second, third].forEach((tab, i) => tab!.subscribe(heard[i]!));
    first!.announce();
    await vi.waitFor(() => {
      expect(heard[1]).toHaveBeenCalledTimes(1);
      expect(heard[2]).toHaveBeenCalledTimes(1);
    });
    expect(heard[0]).not.toHaveBeenCalled();
  });
});
