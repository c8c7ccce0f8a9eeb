// IndexedDB requests as promises, and one transaction run as one async function.
//
// A transaction stays active while a request's success handler runs and while the promise
// reactions it sets off run, so a body may await its own requests one after another. It must
// await nothing else: once no request is pending the browser commits, and a later request fails.

import { databaseFailureMessage } from "./commandError";

/** The result of `request` once it has succeeded; its error once it has failed. */
export function settled<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error(databaseFailureMessage));
  });
}

/** One record's put, and how many of the records being counted it stores (0 or 1). */
export interface CountedPut {
  store: string;
  value: unknown;
  key?: IDBValidKey;
  records: 0 | 1;
}

/** Requests kept queued ahead of the one last heard from, and how often one is heard from. */
const putWindow = 4000;
const putStep = 500;

/** One transaction's object stores, with the reads and writes the browser store makes. */
export class Tx {
  /** Whether the body asked for any write. */
  wrote = false;

  constructor(private readonly raw: IDBTransaction) {}

  store(name: string): IDBObjectStore {
    return this.raw.objectStore(name);
  }

  get<T>(store: string, key: IDBValidKey): Promise<T | undefined> {
    return settled(this.store(store).get(key)) as Promise<T | undefined>;
  }

  getAll<T>(store: string): Promise<T[]> {
    return settled(this.store(store).getAll()) as Promise<T[]>;
  }

  getAllKeys(store: string): Promise<IDBValidKey[]> {
    return settled(this.store(store).getAllKeys());
  }

  count(store: string): Promise<number> {
    return settled(this.store(store).count());
  }

  /** The primary keys of the records whose `index` key is `key`. */
  keysBy(store: string, index: string, key: IDBValidKey): Promise<IDBValidKey[]> {
    return settled(this.store(store).index(index).getAllKeys(key));
  }

  /** The records whose `index` key is `key`. */
  allBy<T>(store: string, index: string, key: IDBValidKey): Promise<T[]> {
    return settled(this.store(store).index(index).getAll(key)) as Promise<T[]>;
  }

  /**
   * Writes are not awaited: the requests run in order, and one that fails aborts the whole
   * transaction, which the runner reports.
   */
  put(store: string, value: unknown, key?: IDBValidKey): void {
    this.wrote = true;
    this.store(store).put(value, key);
  }

  delete(store: string, key: IDBValidKey): void {
    this.wrote = true;
    this.store(store).delete(key);
  }

  clear(store: string): void {
    this.wrote = true;
    this.store(store).clear();
  }
  /**
   * Puts `puts` in order, a window at a time, and resolves once the last one has succeeded. A few
   * thousand requests stay queued, so the browser never waits for the next one; yet the page's
   * script is not held while 150,000 requests are made, and can draw between windows. `stored`
   * hears how many records are stored every few hundred requests and at the end. Only those few
   * requests get a handler, so counting costs next to nothing. A failed request aborts the
   * transaction, which its runner reports; the promise then never settles.
   */
  putCounted(puts: readonly CountedPut[], stored: (records: number) => void): Promise<void> {
    if (puts.length > 0) this.wrote = true;
    return new Promise((resolve) => {
      let issued = 0;
      let records = 0;
      const issueUpTo = (limit: number) => {
        const end = Math.min(limit, puts.length);
        while (issued < end) {
          const put = puts[issued] as CountedPut;
          issued += 1;
          records += put.records;
          const request = this.store(put.store).put(put.value, put.key);
          if (issued % putStep !== 0 && issued !== puts.length) continue;
          const [at, storedSoFar] = [issued, records];
          request.onsuccess = () => {
            stored(storedSoFar);
            if (at === puts.length) resolve();
            else issueUpTo(at + putWindow);
          };
        }
      };
      if (puts.length === 0) resolve();
      else issueUpTo(putWindow);
    });
  }
}

/** What a transaction's body answered, and whether it wrote anything. */
export interface TxOutcome<T> {
  result: T;
  wrote: boolean;
}

/**
 * Runs `body` in one transaction over `stores` and resolves once the transaction has completed
 * (a read-write one with strict durability: once the browser holds it on disk). When the body
 * throws, the transaction is aborted, nothing of it is stored, and the call rejects with the
 * body's error; when a request fails, with the request's error.
 */
export function runTx<T>(
  db: IDBDatabase,
  stores: readonly string[],
  mode: IDBTransactionMode,
  body: (tx: Tx) => Promise<T>,
): Promise<TxOutcome<T>> {
  return new Promise((resolve, reject) => {
    const raw =
      mode === "readwrite"
        ? db.transaction(stores, mode, { durability: "strict" })
        : db.transaction(stores, mode);
    const tx = new Tx(raw);
    let outcome: { result: T } | null = null;
    let thrown: { error: unknown } | null = null;
    raw.oncomplete = () => {
      if (outcome) resolve({ result: outcome.result, wrote: tx.wrote });
      else reject(new Error(databaseFailureMessage));
    };
    raw.onabort = () =>
      reject(thrown ? thrown.error : (raw.error ?? new Error(databaseFailureMessage)));
    let running: Promise<T>;
    try {
      running = body(tx);
    } catch (error) {
      running = Promise.reject(error);
    }
    running.then(
      (result) => {
        outcome = { result };
        // Nothing more will be asked of it: let it commit without waiting to fall idle.
        try {
          raw.commit();
        } catch {
          // Inactive already (it commits by itself), or ended by a failed request.
        }
      },
      (error: unknown) => {
        thrown = { error };
        try {
          raw.abort();
        } catch {
          // The transaction has ended already: a request's failure aborted it.
        }
      },
    );
  });
}
