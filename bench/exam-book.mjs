// The 7,100-word book of the desktop benchmarks: the exam words of the shared ECDICT list (the
// words the three word packs are made from) that are not seed words, as complete word records
// ready for import_words, plus the 78 seed words that the program's first boot imports.
import { randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";

/** The fields of one CSV text: quoted fields may hold commas, doubled quotes and line breaks. */
function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        i += 1;
      } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") {
      row.push(field);
      field = "";
    } else if (c === "\n" || c === "\r") {
      if (c === "\r" && text[i + 1] === "\n") i += 1;
      row.push(field);
      rows.push(row);
      row = [];
      field = "";
    } else field += c;
  }
  if (field !== "" || row.length > 0) rows.push([...row, field]);
  return rows;
}

// The page's normalised form of a word (folded quotes and dashes, collapsed blanks, lower case):
// the import merges by it, so the generated words must not collide with the seed words.
const normalize = (text) =>
  text
    .normalize("NFKC")
    .replace(/[\u2018\u2019\u02bc]/g, "'")
    .replace(/[\u2010-\u2015\u2212]/g, "-")
    .replace(/\s+/g, " ")
    .trim()
    .toLowerCase();

function freshState(now) {
  return {
    weight: 3,
    stabilityDays: 0.25,
    intervalDays: 0,
    easeFactor: 2.5,
    repetitions: 0,
    consecutiveCorrect: 0,
    attemptCount: 0,
    correctCount: 0,
    wrongCount: 0,
    hintCount: 0,
    lastReviewedAt: null,
    lastResult: null,
    nextReviewAt: now,
  };
}

/** `count` complete word records: the exam words that are not seed words, in list order. */
export function examWords(count, now, { csvPath, seedPath }) {
  const seeds = new Set(JSON.parse(readFileSync(seedPath, "utf8")).map((w) => normalize(w.word)));
  const [header, ...rows] = parseCsv(readFileSync(csvPath, "utf8"));
  const column = (name) => header.indexOf(name);
  const [cWord, cPhonetic, cTranslation, cTag] = ["word", "phonetic", "translation", "tag"].map(
    column,
  );
  const taken = new Set(seeds);
  const entries = [];
  for (const row of rows) {
    const word = (row[cWord] ?? "").trim();
    const meanings = (row[cTranslation] ?? "")
      .split(/\\r\\n|\\n|\n/)
      .map((m) => m.trim())
      .filter(Boolean);
    const key = normalize(word);
    if (!word || meanings.length === 0 || taken.has(key)) continue;
    taken.add(key);
    entries.push({
      word,
      meanings,
      phonetic: row[cPhonetic] || null,
      tags: (row[cTag] ?? "").split(" ").filter(Boolean),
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
  const words = entries.map((entry) => ({
    id: `w_${randomUUID()}`,
    word: entry.word,
    normalizedWord: normalize(entry.word),
    meanings: entry.meanings,
    acceptedAnswers: [],
    phonetic: entry.phonetic,
    exampleSentence: null,
    notes: null,
    category: "考试词汇",
    tags: entry.tags,
    difficulty: 3,
    ...freshState(now),
    createdAt: now,
    updatedAt: now,
    enabled: true,
    studyEnabled: true,
    groupId: null,
    mark: "none",
    dictationEnabled: true,
    dictationState: freshState(now),
  }));
  return words;
}
