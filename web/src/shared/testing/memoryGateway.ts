// A browser store of the test's own: the real `WebGateway` over a fresh in-memory IndexedDB, with
// no local storage to move a book from unless the test gives one.

import type { TabChanges } from "../gateway/tab-changes";
import { WebDatabase } from "../gateway/web-layout";
import { WebGateway } from "../gateway/webGateway";
import { asFactory, FakeIndexedDb } from "./fakeIndexedDb";

export interface MemoryGatewayOptions {
  /** The IndexedDB to open; a fresh one unless given (give one to share it between stores). */
  fake?: FakeIndexedDb;
  /** Local storage holding a book of the earliest layout. */
  legacy?: Storage;
  clock?: () => number;
  tabs?: TabChanges;
}

/** The database of a browser store over `fake`. */
export function memoryDatabase(options: MemoryGatewayOptions = {}): WebDatabase {
  const fake = options.fake ?? new FakeIndexedDb();
  return new WebDatabase(
    () => asFactory(fake),
    () => options.legacy,
    options.clock,
  );
}

/** A browser store over `fake` (a fresh one by default). */
export function memoryGateway(options: MemoryGatewayOptions = {}): WebGateway {
  return new WebGateway(memoryDatabase(options), options.clock, options.tabs);
}
