#!/usr/bin/env node
// Makes the built-in word packs under web/public/vocab/ from the ECDICT exam-word extract
// (gk, cet4, cet6 rows of ECDICT's ecdict.csv) and copies ECDICT's licence beside them.
//
//   node scripts/make-packs.mjs [exam-words.csv] [--out folder]
//
// The CSV defaults to ../shared/data/ecdict/exam-words.csv beside the repository; its
// LICENSE.txt must sit in the same folder. The output folder defaults to web/public/vocab.
//
// Running it again on the same extract gives the same bytes: the packs keep the extract's
// order, and the manifest's `generatedAt` stays as it was while the packs and the manifest's
// other content are unchanged (SOURCE_DATE_EPOCH, in seconds, sets it explicitly).
//
// What a pack record holds:
// - `word`: only words of at least two characters, made of ASCII letters and hyphens,
//   starting and ending with a letter; abbreviations with dots, single letters and phrases
//   are left out.
// - `meanings`: one to three Chinese glosses from ECDICT's translation. Each translation line
//   ("n. ...", "vt. ...") is split into glosses at commas and semicolons outside brackets; the
//   first gloss of each line is taken in turn, then the second ones, up to three, and the
//   picks are written in line order. Lines of a special field ("[医] ...", "[计] ...") are
//   used only when no general line gives a Chinese gloss.
// - `category`: the Chinese name of the part of speech of the first general line, "综合"
//   when ECDICT gives none; `tags`: the part-of-speech abbreviations of the general lines,
//   then the pack's two tags.
// - `difficulty`: the pack's difficulty, one above it for words of twelve or more letters.
// - `phonetic`: ECDICT's phonetic without slashes, left out when ECDICT has none.
//
// The packs are increments: a word belongs to the first pack whose exam tag it carries, and a
// word (compared in its normalised form) never appears twice within or across packs.

import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");

export const packs = [
  {
    id: "gaokao",
    name: "高考词汇",
    shortName: "GK",
    description: "高考英语考试大纲词汇，导入时可整包建组或按首字母细分。",
    file: "gaokao.json",
    examTag: "gk",
    tags: ["gk", "高考"],
    difficulty: 2,
  },
  {
    id: "cet4-new",
    name: "四级词汇",
    shortName: "CET-4",
    description: "四级词表中去除高考词汇后的增量部分，与高考包互不重复。",
    file: "cet4-new.json",
    examTag: "cet4",
    tags: ["cet4", "四级"],
    difficulty: 3,
  },
  {
    id: "cet6-new",
    name: "六级词汇",
    shortName: "CET-6",
    description: "六级词表中去除高考、四级词汇后的增量部分，与前两包互不重复。",
    file: "cet6-new.json",
    examTag: "cet6",
    tags: ["cet6", "六级"],
    difficulty: 4,
  },
];

const source = {
  name: "ECDICT",
  url: "https://github.com/skywind3000/ECDICT",
  license: "MIT",
};

const partsOfSpeech = {
  n: "名词",
  pl: "名词",
  v: "动词",
  vt: "动词",
  vi: "动词",
  a: "形容词",
  adj: "形容词",
  adv: "副词",
  prep: "介词",
  pron: "代词",
  num: "数词",
  conj: "连词",
  interj: "感叹词",
  int: "感叹词",
  aux: "助动词",
  art: "冠词",
  abbr: "缩写",
  pref: "前缀",
  suf: "后缀",
};
const noPartOfSpeech = "综合";
const maxMeanings = 3;
const longWordLetters = 12;
const wordPattern = /^[A-Za-z][A-Za-z-]*[A-Za-z]$/;
const han = /\p{Script=Han}/u;

/** Rows of a CSV text with a header (RFC 4180 quoting), as objects keyed by the header. */
export function parseCsv(text) {
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c !== '"') field += c;
      else if (text[i + 1] === '"') {
        field += '"';
        i += 1;
      } else quoted = false;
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
  if (quoted) throw new Error("CSV ends inside a quoted field");
  if (field !== "" || row.length > 0) {
    row.push(field);
    rows.push(row);
  }
  const [header, ...body] = rows;
  if (!header) throw new Error("CSV has no header");
  for (const name of ["word", "phonetic", "translation", "tag"]) {
    if (!header.includes(name)) throw new Error(`CSV has no column ${name}`);
  }
  return body
    .filter((cells) => cells.length > 1 || cells[0] !== "")
    .map((cells) => Object.fromEntries(header.map((name, index) => [name, cells[index] ?? ""])));
}

/** The same comparison form the page uses for duplicate words. */
export function normalizeWord(text) {
  return text
    .normalize("NFKC")
    .replace(/[\u2018\u2019\u02bc]/g, "'")
    .replace(/[\u2010-\u2015\u2212]/g, "-")
    .replace(/\s+/g, " ")
    .trim()
    .toLowerCase();
}

/** Splits a translation text at commas and semicolons that are not inside brackets. */
function splitGlosses(text) {
  const glosses = [];
  let depth = 0;
  let current = "";
  for (const c of text) {
    if ("([（【".includes(c)) depth += 1;
    else if (")]）】".includes(c)) depth = Math.max(0, depth - 1);
    if (depth === 0 && ",;，；".includes(c)) {
      glosses.push(current);
      current = "";
    } else current += c;
  }
  glosses.push(current);
  return glosses
    .map((gloss) =>
      gloss
        .replace(/^\s*\[[^\]]*\]\s*/, "")
        .replace(/\s+/g, " ")
        .replace(/[.。]+$/, "")
        .trim(),
    )
    .filter((gloss) => han.test(gloss));
}

/** One translation line: its part-of-speech abbreviations, whether it is a special field's. */
function readLine(raw) {
  let text = raw.trim();
  const pos = [];
  for (;;) {
    const match = /^([a-z]+)\.\s*(?:&\s*)?/.exec(text);
    if (!match || !(match[1] in partsOfSpeech)) break;
    pos.push(match[1]);
    text = text.slice(match[0].length);
  }
  const special = /^\[[^\]]*\]/.test(text) || /^[A-Za-z][A-Za-z-]*:/.test(text);
  return {
    pos,
    special,
    glosses: splitGlosses(text.replace(/^[A-Za-z][A-Za-z-]*:/, "")),
  };
}

/** Up to three glosses: the first of each line in turn, then the second ones, in line order. */
function pickMeanings(lines) {
  const seen = new Set();
  const lists = lines.map((line) =>
    line.glosses.filter((gloss) => !seen.has(gloss) && seen.add(gloss)),
  );
  const picked = lists.map(() => 0);
  let total = 0;
  for (let round = 0; total < maxMeanings; round += 1) {
    let any = false;
    for (let i = 0; i < lists.length && total < maxMeanings; i += 1) {
      if (round < lists[i].length) {
        picked[i] += 1;
        total += 1;
        any = true;
      }
    }
    if (!any) break;
  }
  return lists.flatMap((list, i) => list.slice(0, picked[i]));
}

/** The pack record of an extract row, or null when the row gives no usable word or meaning. */
export function packRecord(row, pack) {
  const word = row.word.trim();
  if (!wordPattern.test(word)) return null;
  const lines = row.translation
    .split("\\n")
    .map((line) => readLine(line.replace(/\\r|\r/g, "")))
    .filter((line) => line.glosses.length > 0);
  const general = lines.filter((line) => !line.special);
  const meanings = pickMeanings(general.length > 0 ? general : lines);
  if (meanings.length === 0) return null;
  const pos = [...new Set(general.flatMap((line) => line.pos))];
  const firstPos = general.find((line) => line.pos.length > 0)?.pos[0];
  const phonetic = row.phonetic.replace(/\//g, "").trim();
  const letters = word.replace(/-/g, "").length;
  return {
    word,
    meanings,
    acceptedAnswers: [],
    ...(phonetic ? { phonetic } : {}),
    category: firstPos ? partsOfSpeech[firstPos] : noPartOfSpeech,
    tags: [...pos, ...pack.tags],
    difficulty: pack.difficulty + (letters >= longWordLetters ? 1 : 0),
  };
}

/** The records of every pack, each word in the first pack whose exam tag it carries. */
export function buildPacks(rows) {
  const taken = new Set();
  const skipped = new Set();
  const result = packs.map((pack) => {
    const records = [];
    for (const row of rows) {
      if (!row.tag.split(/\s+/).includes(pack.examTag) || !wordPattern.test(row.word.trim())) {
        continue;
      }
      const key = normalizeWord(row.word);
      if (taken.has(key)) continue;
      const record = packRecord(row, pack);
      if (!record) {
        skipped.add(row.word);
        continue;
      }
      taken.add(key);
      records.push(record);
    }
    return { pack, records };
  });
  return { packs: result, skipped: [...skipped] };
}

/** A pack file: a JSON array with one record per line. */
export function packText(records) {
  return `[\n${records.map((record) => JSON.stringify(record)).join(",\n")}\n]\n`;
}

function manifestText(built, generatedAt) {
  const manifest = {
    version: 1,
    generatedAt,
    source,
    packs: built.map(({ pack, records }) => ({
      id: pack.id,
      name: pack.name,
      shortName: pack.shortName,
      description: pack.description,
      file: pack.file,
      count: records.length,
      tags: pack.tags,
      difficulty: pack.difficulty,
    })),
  };
  return `${JSON.stringify(manifest, null, 2)}\n`;
}

function readText(path) {
  return existsSync(path) ? readFileSync(path, "utf8") : null;
}

/** The time to write: SOURCE_DATE_EPOCH, else the old one while nothing changed, else now. */
function chooseGeneratedAt(out, built, texts) {
  const epoch = process.env.SOURCE_DATE_EPOCH;
  if (epoch !== undefined && epoch !== "") {
    const seconds = Number(epoch);
    if (!Number.isInteger(seconds)) throw new Error("SOURCE_DATE_EPOCH must be whole seconds");
    return new Date(seconds * 1000).toISOString();
  }
  const old = readText(join(out, "manifest.json"));
  if (old !== null && texts.every(({ file, text }) => readText(join(out, file)) === text)) {
    try {
      const previous = JSON.parse(old).generatedAt;
      if (typeof previous === "string" && manifestText(built, previous) === old) return previous;
    } catch {
      // an unreadable manifest is simply rewritten
    }
  }
  return new Date().toISOString();
}

function main(args) {
  let csvPath = resolve(root, "../shared/data/ecdict/exam-words.csv");
  let out = join(root, "web/public/vocab");
  for (let i = 0; i < args.length; i += 1) {
    if (args[i] === "--out") {
      const value = args[(i += 1)];
      if (!value) throw new Error("--out needs a folder");
      out = resolve(value);
    } else if (args[i].startsWith("-")) throw new Error(`unknown option ${args[i]}`);
    else csvPath = resolve(args[i]);
  }
  if (!existsSync(csvPath)) throw new Error(`no extract at ${csvPath} (pass its path)`);
  const licensePath = join(dirname(csvPath), "LICENSE.txt");
  if (!existsSync(licensePath)) throw new Error(`no LICENSE.txt beside ${csvPath}`);

  const built = buildPacks(parseCsv(readFileSync(csvPath, "utf8")));
  const texts = built.packs.map(({ pack, records }) => ({
    file: pack.file,
    text: packText(records),
  }));
  const generatedAt = chooseGeneratedAt(out, built.packs, texts);

  mkdirSync(out, { recursive: true });
  for (const { file, text } of texts) writeFileSync(join(out, file), text);
  writeFileSync(join(out, "manifest.json"), manifestText(built.packs, generatedAt));
  writeFileSync(join(out, "ECDICT-LICENSE.txt"), readFileSync(licensePath));

  for (const { pack, records } of built.packs) {
    console.log(`${pack.file}: ${records.length} words`);
  }
  if (built.skipped.length > 0) {
    console.log(`left out for want of a Chinese meaning: ${built.skipped.join(", ")}`);
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    main(process.argv.slice(2));
  } catch (error) {
    console.error(`make-packs: ${error instanceof Error ? error.message : String(error)}`);
    process.exit(1);
  }
}
