// Which calls through the gateway may have changed stored data. A read made at one moment can be
// reused later only while no write has gone through the gateway since: any method that is not one
// of the reads below counts as a write, from the moment it is called until it settles. A change
// another tab of the page has committed counts as a write too, once this tab has heard of it.

import type { CommandGateway } from "./types";

const readMethods: ReadonlySet<string> = new Set([
  "kind",
  "listWords",
  "listGroups",
  "listReviewLogs",
  "getSettings",
  "getDatabasePath",
  "listBackups",
  "getBackupDir",
]);

/** A moment between writes; null when a write was under way at that moment. */
export type WriteMark = number | null;

export class WriteWatch {
  private started = 0;
  private settled = 0;

  /** The moment now, for a read that starts now. */
  mark(): WriteMark {
    return this.started === this.settled ? this.started : null;
  }

  /** True when no write has started since `mark` and none was under way at it. */
  unchangedSince(mark: WriteMark): boolean {
    return mark !== null && this.started === mark && this.settled === mark;
  }

  /** Counts a write that another tab has committed. */
  noteOutsideWrite(): void {
    this.started += 1;
    this.settled += 1;
  }

  /** The same gateway, with every write counted. */
  watch(gateway: CommandGateway): CommandGateway {
    return new Proxy(gateway, {
      get: (target, property, receiver) => {
        const value: unknown = Reflect.get(target, property, receiver);
        if (typeof value !== "function") return value;
        if (readMethods.has(String(property))) {
          return (...args: unknown[]): unknown => Reflect.apply(value, target, args);
        }
        return (...args: unknown[]): unknown => {
          this.started += 1;
          const settle = () => {
            this.settled += 1;
          };
          try {
            const result: unknown = Reflect.apply(value, target, args);
            void Promise.resolve(result).then(settle, settle);
            return result;
          } catch (failure) {
            settle();
            throw failure;
          }
        };
      },
    });
  }
}
