// The 7,100-word book of the desktop benchmarks: the exam words of the shared ECDICT list (the
// words the three word packs are made from) that are not seed words, as complete word records
// ready for import_words, plus the 78 seed words that the program's first boot imports.
import { readFileSync } from "node:fs";
import { normalizeWord, parseCsv } from "../scripts/make-packs.mjs";
import { wordRecord } from "./word-records.mjs";

/** `count` complete word records: the exam words that are not seed words, in list order. */
export function examWords(count, now, { csvPath, seedPath }) {
  const seeds = new Set(
    JSON.parse(readFileSync(seedPath, "utf8")).map((w) => normalizeWord(w.word)),
  );
  const rows = parseCsv(readFileSync(csvPath, "utf8"));
  const taken = new Set(seeds);
  const entries = [];
  for (const row of rows) {
    const word = row.word.trim();
    const meanings = row.translation
      .split(/\\r\\n|\\n|\n/)
      .map((m) => m.trim())
      .filter(Boolean);
    const key = normalizeWord(word);
    if (!word || meanings.length === 0 || taken.has(key)) continue;
    taken.add(key);
    entries.push({
      word,
      meanings,
      phonetic: row.phonetic || null,
      tags: row.tag.split(" ").filter(Boolean),
    });
    if (entries.length === count) break;
  }
  // The list falls a few words short of the book size once the seeds are taken out: made-up
  // words fill the rest.
  for (let n = 1; entries.length < count; n += 1) {
    const word = `quillpad bench ${n}`;
    if (!taken.has(word))
      entries.push({
        word,
        meanings: [`基准测试词 ${n}`],
        phonetic: null,
        tags: [],
      });
  }
  return entries.map((entry) => wordRecord({ ...entry, category: "考试词汇" }, now));
}
