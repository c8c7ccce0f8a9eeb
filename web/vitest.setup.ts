import "@testing-library/jest-dom/vitest";
import { FakeIndexedDb } from "./src/shared/testing/fakeIndexedDb";

// jsdom has no IndexedDB, where the page's browser store keeps its entries: a fake in memory,
// emptied before every test as local storage is by the tests that need a fresh store.
export const fakeIndexedDb = new FakeIndexedDb();
Object.defineProperty(globalThis, "indexedDB", { value: fakeIndexedDb, configurable: true });
beforeEach(() => fakeIndexedDb.clear());
