import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { packManifestSchema } from "./packs";
import { parseWordInputs } from "./word-list-schema";

// The word packs are made by scripts/make-packs.mjs from ECDICT's exam-word extract; this
// runs it on a few rows that show the edge cases of that extract.

const generator = join(__dirname, "../../../scripts/make-packs.mjs");

const csv = [
  "word,phonetic,translation,pos,tag,frq,exchange",
  String.raw`a,ei,"第一个字母 A; 一个\r\nart. 一",,zk gk,5,`,
  String.raw`abandon,/ә'bændәn/,"vt. 放弃, 抛弃, 遗弃\nn. 放任, 无拘束",,gk cet4 cet6,2182,`,
  String.raw`Abandon,,n. 重复的词,,cet4,0,`,
  String.raw`automate,,"vt.vi. (使)自动化\n[计] 自动化",,cet6,0,`,
  String.raw`B.C.,,abbr. 公元前,,cet4,0,`,
  String.raw`don't,dәunt,v. 不要,,gk,0,`,
  String.raw`ice cream,,n. 冰淇淋,,gk,0,`,
  String.raw`ice-cream,'ais'kri:m,"n. 冰淇淋, 冰激凌",,cet4,0,`,
  String.raw`internet,,"[计] 因特网, 互连网(网际,广域)",,cet6,0,`,
  String.raw`kingdom,'kiŋdәm,"n. 王国; 领域\n[医] 界(动物,植物,矿物)",,gk,0,`,
  String.raw`mp3,,n. 音乐文件,,cet4,0,`,
  String.raw`okay,,"adv. OK\na. all right",,gk,0,`,
  String.raw`responsibility,ris'pɒnsә'biliti,"n. 责任, 职责",,gk cet4,0,`,
  String.raw`sentence,'sentәns,"n. 句子, ""判决"", 刑罚",,cet6,0,`,
  String.raw`xerox,,vt. 复印,,cet6,0,`,
  "",
].join("\n");

const licence = "MIT License\r\n\r\nCopyright (c) 2025 Someone\r\n";

// Each case starts a Node process; the allowance only keeps a busy machine from failing it.
const processAllowance = 30_000;

let folder = "";

beforeEach(() => {
  folder = mkdtempSync(join(tmpdir(), "quillpad-make-packs-"));
  writeFileSync(join(folder, "exam-words.csv"), csv);
  writeFileSync(join(folder, "LICENSE.txt"), licence);
});

afterEach(() => {
  rmSync(folder, { recursive: true, force: true });
});

function run(env: Record<string, string> = {}): string {
  return execFileSync(
    process.execPath,
    [generator, join(folder, "exam-words.csv"), "--out", join(folder, "vocab")],
    { env: { ...process.env, ...env }, encoding: "utf8" },
  );
}

function read(file: string): string {
  return readFileSync(join(folder, "vocab", file), "utf8");
}

describe("the word-pack generator", () => {
  it("keeps one-word entries in the first pack of their exam and builds their records", () => {
    const report = run({ SOURCE_DATE_EPOCH: "1743120000" });
    expect(report).toContain("left out for want of a Chinese meaning: okay");

    expect(JSON.parse(read("gaokao.json"))).toEqual([
      {
        word: "abandon",
        meanings: ["放弃", "抛弃", "放任"],
        acceptedAnswers: [],
        phonetic: "ә'bændәn",
        category: "动词",
        tags: ["vt", "n", "gk", "高考"],
        difficulty: 2,
      },
      {
        word: "kingdom",
        meanings: ["王国", "领域"],
        acceptedAnswers: [],
        phonetic: "'kiŋdәm",
        category: "名词",
        tags: ["n", "gk", "高考"],
        difficulty: 2,
      },
      {
        word: "responsibility",
        meanings: ["责任", "职责"],
        acceptedAnswers: [],
        phonetic: "ris'pɒnsә'biliti",
        category: "名词",
        tags: ["n", "gk", "高考"],
        difficulty: 3,
      },
    ]);
    expect(JSON.parse(read("cet4-new.json"))).toEqual([
      {
        word: "ice-cream",
        meanings: ["冰淇淋", "冰激凌"],
        acceptedAnswers: [],
        phonetic: "'ais'kri:m",
        category: "名词",
        tags: ["n", "cet4", "四级"],
        difficulty: 3,
      },
    ]);
    const cet6 = JSON.parse(read("cet6-new.json"));
    expect(cet6.map((record: { word: string }) => record.word)).toEqual([
      "automate",
      "internet",
      "sentence",
      "xerox",
    ]);
    expect(cet6[0]).toEqual({
      word: "automate",
      meanings: ["(使)自动化"],
      acceptedAnswers: [],
      category: "动词",
      tags: ["vt", "vi", "cet6", "六级"],
      difficulty: 4,
    });
    expect(cet6[1]).toMatchObject({
      meanings: ["因特网", "互连网(网际,广域)"],
      category: "综合",
      tags: ["cet6", "六级"],
    });
    expect(cet6[2].meanings).toEqual(["句子", '"判决"', "刑罚"]);

    const manifest = packManifestSchema.parse(JSON.parse(read("manifest.json")));
    expect(manifest.generatedAt).toBe("2025-03-28T00:00:00.000Z");
    expect(manifest.packs.map((pack) => [pack.file, pack.count])).toEqual([
      ["gaokao.json", 3],
      ["cet4-new.json", 1],
      ["cet6-new.json", 4],
    ]);
    for (const pack of manifest.packs) {
      const { records, issues } = parseWordInputs(JSON.parse(read(pack.file)));
      expect(issues).toEqual([]);
      expect(records).toHaveLength(pack.count);
    }
    expect(readFileSync(join(folder, "vocab", "ECDICT-LICENSE.txt")).toString("binary")).toBe(
      licence,
    );
  });

  it(
    "gives the same bytes when run again, keeping the time of the unchanged packs",
    () => {
      run();
      const files = ["manifest.json", "gaokao.json", "cet4-new.json", "cet6-new.json"];
      const first = files.map(read);
      run();
      expect(files.map(read)).toEqual(first);
    },
    processAllowance,
  );
});
