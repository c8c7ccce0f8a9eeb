// Words, logs and a router for the statistics tests: the book goes into the fake bridge's store,
// and the pages read it back through the real stores.

import { useLocation } from "react-router-dom";
import { gateway } from "../shared/gateway";
import { buildNewWord, type ReviewLog, type ReviewResult, type Word } from "../shared/records";
import { StatsPage } from "./ledger/StatsPage";
import { TodayPage } from "./today/TodayPage";
import { renderRoutes, settle } from "../shared/testing/render";

let serial = 0;

/** A log of `result` for `wordId` at `reviewedAt`. */
export function log(result: ReviewResult, reviewedAt: number, wordId = "w_a"): ReviewLog {
  serial += 1;
  return {
    id: `log_${String(serial).padStart(6, "0")}`,
    wordId,
    result,
    hintUsed: false,
    answerText: "",
    expectedAnswer: "",
    weightBefore: 3,
    weightAfter: 3,
    intervalBefore: 0,
    intervalAfter: 0,
    reviewedAt,
  };
}

/** A fresh word made at `createdAt`, with the given changes. */
export function word(id: string, text: string, createdAt: number, changes: Partial<Word> = {}) {
  return { ...buildNewWord({ word: text, meanings: [`${text}义`] }, createdAt, id), ...changes };
}

/** Stores the words and then the logs, each log with its word as it is. */
export async function storeBook(words: readonly Word[], logs: readonly ReviewLog[] = []) {
  for (const entry of words) await gateway.insertWord(entry);
  const byId = new Map(words.map((entry) => [entry.id, entry]));
  for (const entry of logs) {
    const owner = byId.get(entry.wordId) ?? word(entry.wordId, entry.wordId, entry.reviewedAt);
    await gateway.submitReview(owner, entry);
  }
}

export { settle };

function Elsewhere() {
  const { pathname, search } = useLocation();
  return <p data-testid="elsewhere">{pathname + search}</p>;
}

/** Renders the Today page at "/" and the statistics page at "/stats", starting at `path`. */
export async function openPage(path: "/" | "/stats") {
  return renderRoutes(
    [
      { path: "/", element: <TodayPage /> },
      { path: "/stats", element: <StatsPage /> },
      { path: "*", element: <Elsewhere /> },
    ],
    path,
  );
}
