// The 7,100-word book of the desktop benchmarks: the words of the three word packs that the
// repository ships (web/public/vocab/, listed by its manifest) that are not seed words, as
// complete word records ready for import_words, plus the 78 seed words that the program's first
// boot imports. Only files of the repository are read, so a fresh clone can run the benchmarks.
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { normalizeWord, wordRecord } from "./word-records.mjs";

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
export const vocabDir = path.join(root, "web/public/vocab");
export const seedPath = path.join(root, "web/public/seed_words.json");

/** The entries of every pack, in the manifest's order. */
function packEntries() {
  const manifest = JSON.parse(readFileSync(path.join(vocabDir, "manifest.json"), "utf8"));
  return manifest.packs.flatMap((pack) =>
    JSON.parse(readFileSync(path.join(vocabDir, pack.file), "utf8")),
  );
}

/** `count` complete word records: the pack words that are not seed words, in pack order. */
export function examWords(count, now) {
  const seeds = JSON.parse(readFileSync(seedPath, "utf8")).map((w) => normalizeWord(w.word));
  const taken = new Set(seeds);
  const entries = [];
  for (const entry of packEntries()) {
    const word = String(entry.word ?? "").trim();
    const meanings = (entry.meanings ?? []).map((m) => String(m).trim()).filter(Boolean);
    const key = normalizeWord(word);
    if (!word || meanings.length === 0 || taken.has(key)) continue;
    taken.add(key);
    entries.push({
      word,
      meanings,
      acceptedAnswers: entry.acceptedAnswers ?? [],
      phonetic: entry.phonetic || null,
      category: entry.category || "考试词汇",
      tags: entry.tags ?? [],
      difficulty: entry.difficulty ?? 3,
    });
    if (entries.length === count) break;
  }
  // The packs fall a few words short of the book size once the seeds are taken out: made-up
  // words fill the rest.
  for (let n = 1; entries.length < count; n += 1) {
    const word = `quillpad bench ${n}`;
    if (!taken.has(word))
      entries.push({ word, meanings: [`基准测试词 ${n}`], category: "考试词汇" });
  }
  return entries.map((entry) => wordRecord(entry, now));
}
