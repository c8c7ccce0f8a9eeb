// Two tabs of the page over one IndexedDB: each change is built over the records as stored when
// it commits, so whatever the order in which the two tabs' steps meet, neither puts back what the
// other stored.

import { buildNewWord, type ReviewLog, type Word, type WordGroup } from "../records";
import { FakeIndexedDb } from "../testing/fakeIndexedDb";
import { memoryGateway } from "../testing/memoryGateway";
import type { ReviewEntry } from "./types";
import { webMessages, type WebGateway } from "./webGateway";

const t0 = 1_714_521_600_000;
const newWord = (text: string) => buildNewWord({ word: text, meanings: ["义"] }, t0, `w_${text}`);
const group = (id: string, name: string): WordGroup => ({
  id,
  name,
  enabled: true,
  createdAt: 1,
  updatedAt: 1,
});

let logCount = 0;

/** A wrong answer's step, as a pure function of the stored word (a stand-in for the scheduler). */
function wrongAnswer(at: number, track: "practice" | "dictation" = "practice") {
  return (stored: Word): ReviewEntry => {
    const state = track === "practice" ? stored : stored.dictationState;
    const after = {
      ...state,
      attemptCount: state.attemptCount + 1,
      wrongCount: state.wrongCount + 1,
      weight: Math.min(8, state.weight * 2),
      lastResult: "wrong" as const,
      lastReviewedAt: at,
    };
    const word =
      track === "practice"
        ? { ...stored, ...after, updatedAt: at }
        : { ...stored, dictationState: after, updatedAt: at };
    logCount += 1;
    const log: ReviewLog = {
      id: `log_${logCount}`,
      wordId: stored.id,
      result: "wrong",
      hintUsed: false,
      answerText: "x",
      expectedAnswer: stored.word,
      weightBefore: state.weight,
      weightAfter: after.weight,
      intervalBefore: state.intervalDays,
      intervalAfter: state.intervalDays,
      reviewedAt: at,
    };
    return { word, log };
  };
}

/** A skip's step: the stored state stays, a skip log is added. */
function skip(at: number) {
  return (stored: Word): ReviewEntry => {
    logCount += 1;
    return {
      word: stored,
      log: { ...wrongAnswer(at)(stored).log, id: `skip_${logCount}`, result: "skipped" },
    };
  };
}

const tick = () => new Promise<void>((resolve) => setImmediate(resolve));

async function ticks(count: number) {
  for (let i = 0; i < count; i += 1) await tick();
}

/**
 * Runs `race` once for every offset: over a fresh IndexedDB prepared by `setUp`, tab B starts its
 * part that many turns of the event loop after tab A starts its own, so that B's change meets
 * every step of A's (the opening, each read, the writes, the commit). `check` then reads the book
 * from a third connection, as the next start of the browser would.
 */
async function everyInterleaving(
  setUp: (tab: WebGateway) => Promise<void>,
  race: (a: WebGateway, b: WebGateway, later: () => Promise<void>) => Promise<unknown>,
  check: (reader: WebGateway, at: string) => Promise<void>,
) {
  for (let offset = 0; offset < 16; offset += 1) {
    const fake = new FakeIndexedDb();
    const a = memoryGateway({ fake, clock: () => t0 });
    const b = memoryGateway({ fake, clock: () => t0 });
    await setUp(a);
    // Both connections are open before the race, as in two tabs that have shown the page.
    await b.listWords();
    await race(a, b, () => ticks(offset));
    await check(memoryGateway({ fake, clock: () => t0 }), `B ${offset} turns later`);
  }
}

/** The word's attempts in both tracks beside its answer logs (skips count as no attempt). */
async function attemptsAndLogs(reader: WebGateway, id: string) {
  const word = (await reader.listWords()).find((w) => w.id === id);
  const logs = (await reader.listReviewLogs()).filter((l) => l.wordId === id);
  return {
    attempts: (word?.attemptCount ?? 0) + (word?.dictationState.attemptCount ?? 0),
    answers: logs.filter((l) => l.result !== "skipped").length,
  };
}

describe("two tabs answering", () => {
  const apple = newWord("apple");
  const withApple = (tab: WebGateway) => tab.insertWord(apple);

  it("keeps both answers given at once to different cards, with their logs", async () => {
    const pear = newWord("pear");
    await everyInterleaving(
      async (tab) => {
        await tab.insertWord(apple);
        await tab.insertWord(pear);
      },
      async (a, b, later) => {
        const first = a.recordReview(apple, wrongAnswer(100));
        await later();
        await Promise.all([first, b.recordReview(pear, wrongAnswer(200))]);
      },
      async (reader, at) => {
        expect(await attemptsAndLogs(reader, apple.id), at).toEqual({ attempts: 1, answers: 1 });
        expect(await attemptsAndLogs(reader, pear.id), at).toEqual({ attempts: 1, answers: 1 });
      },
    );
  });

  it.each([
    ["the same card, one answer each", 1, "practice"],
    ["the card A answered three times", 3, "practice"],
    ["the card after A answered in dictation", 1, "dictation"],
  ] as const)("counts B's stale card over A's answers: %s", async (_case, answers, track) => {
    await everyInterleaving(
      withApple,
      async (a, b, later) => {
        const first = (async () => {
          for (let i = 0; i < answers; i += 1) await a.recordReview(apple, wrongAnswer(100, track));
        })();
        await later();
        // B drew the card before any of A's answers: its copy is `apple` as first stored.
        const stale = b.recordReview(apple, wrongAnswer(200));
        await Promise.all([first, stale]);
        // What B's feedback shows is what was stored over A's answers.
        const shown = await stale;
        expect(shown.before.attemptCount + shown.before.dictationState.attemptCount).toBeLessThan(
          answers + 1,
        );
      },
      async (reader, at) => {
        expect(await attemptsAndLogs(reader, apple.id), at).toEqual({
          attempts: answers + 1,
          answers: answers + 1,
        });
      },
    );
  });

  it("keeps A's answer when B skips the card it drew before", async () => {
    await everyInterleaving(
      withApple,
      async (a, b, later) => {
        const first = a.recordReview(apple, wrongAnswer(100));
        await later();
        await Promise.all([first, b.recordReview(apple, skip(200))]);
      },
      async (reader, at) => {
        const [stored] = await reader.listWords();
        expect(stored, at).toMatchObject({ attemptCount: 1, wrongCount: 1, weight: 6 });
      },
    );
  });

  it("refuses A's typo undo once B has answered the card, and takes back only A's own answer otherwise", async () => {
    await everyInterleaving(
      withApple,
      async (a, b) => {
        const mine = await a.recordReview(apple, wrongAnswer(100));
        const theirs = await b.recordReview(apple, wrongAnswer(200));
        const skipLog = skip(300)(mine.before).log;
        await expect(
          a.takeBackReview(mine.log.id, mine.word, mine.before, skipLog),
        ).rejects.toThrow(new RegExp(`^${webMessages.answerOvertaken}$`));
        const skipTheirs = skip(300)(theirs.before).log;
        await b.takeBackReview(theirs.log.id, theirs.word, theirs.before, skipTheirs);
      },
      async (reader, at) => {
        expect(await attemptsAndLogs(reader, apple.id), at).toEqual({ attempts: 1, answers: 1 });
      },
    );
  });

  it("counts a stale card over another tab's reset or restore", async () => {
    await everyInterleaving(
      async (tab) => {
        await tab.insertWord(apple);
        for (let i = 0; i < 5; i += 1) await tab.recordReview(apple, wrongAnswer(50));
        await tab.createBackup("2024-05-01", 60, false);
        await tab.recordReview(apple, wrongAnswer(70));
      },
      async (a, b, later) => {
        const stale = (await b.listWords())[0]!;
        const reset = a.resetProgress(80);
        await later();
        await Promise.all([reset, b.recordReview(stale, wrongAnswer(90))]);
      },
      async (reader, at) => {
        // Either B answered before the reset (then nothing is left) or over it (one answer).
        const { attempts, answers } = await attemptsAndLogs(reader, apple.id);
        expect(attempts, at).toBe(answers);
        expect(answers, at).toBeLessThanOrEqual(1);
      },
    );
    await everyInterleaving(
      async (tab) => {
        await tab.insertWord(apple);
        await tab.recordReview(apple, wrongAnswer(50));
        await tab.createBackup("2024-05-01", 60, false);
        await tab.recordReview(apple, wrongAnswer(70));
      },
      async (a, b, later) => {
        const stale = (await b.listWords())[0]!;
        const restore = a.restoreBackup("quillpad-backup-2024-05-01.sqlite3", "2024-05-02", 80);
        await later();
        await Promise.all([restore, b.recordReview(stale, wrongAnswer(90))]);
      },
      async (reader, at) => {
        const { attempts, answers } = await attemptsAndLogs(reader, apple.id);
        expect(attempts, at).toBe(answers);
      },
    );
  });
});

describe("two tabs editing", () => {
  it("keeps both a rename and a pause of one group made at once", async () => {
    await everyInterleaving(
      (tab) => tab.insertGroup(group("g_1", "水果")),
      async (a, b, later) => {
        const rename = a.editGroup("g_1", { name: "果蔬" }, 10);
        await later();
        await Promise.all([rename, b.editGroup("g_1", { enabled: false }, 20)]);
      },
      async (reader, at) => {
        expect(await reader.listGroups(), at).toMatchObject([{ name: "果蔬", enabled: false }]);
      },
    );
  });

  it("keeps another tab's group and meanings under a note saved from an older form", async () => {
    const apple = newWord("apple");
    await everyInterleaving(
      async (tab) => {
        await tab.insertWord(apple);
        await tab.insertGroup(group("g_1", "水果"));
      },
      async (a, b, later) => {
        const moved = (async () => {
          await a.setWordsGroup([apple.id], "g_1", 10);
          await a.editWord(apple.id, { meanings: ["苹果"] }, 11);
        })();
        await later();
        await Promise.all([moved, b.editWord(apple.id, { notes: "常见水果" }, 20)]);
      },
      async (reader, at) => {
        expect((await reader.listWords())[0], at).toMatchObject({
          groupId: "g_1",
          meanings: ["苹果"],
          notes: "常见水果",
        });
      },
    );
  });

  it("never leaves a word in a group another tab deleted at the same moment", async () => {
    await everyInterleaving(
      (tab) => tab.insertGroup(group("g_1", "水果")),
      async (a, b, later) => {
        const removal = a.deleteGroup("g_1");
        await later();
        const added = b
          .insertWord({ ...newWord("kiwi"), groupId: "g_1" })
          .catch((failure: Error) => failure.message);
        await Promise.all([removal, added]);
        const answer = await added;
        if (answer !== undefined) expect(answer).toBe(webMessages.missingKey);
      },
      async (reader, at) => {
        const groups = new Set((await reader.listGroups()).map((g) => g.id));
        for (const word of await reader.listWords()) {
          expect(word.groupId === null || groups.has(word.groupId), at).toBe(true);
        }
      },
    );
  });
});

describe("four tabs at random", () => {
  /** A small seeded generator, so a failing run can be replayed. */
  function generator(seed: number) {
    let state = seed;
    return () => {
      state = (state * 1_103_515_245 + 12_345) % 2_147_483_648;
      return state / 2_147_483_648;
    };
  }

  it.each([1, 2, 3])(
    "keeps every word's attempts equal to its answer logs, and no word in a missing group (seed %i)",
    async (seed) => {
      const random = generator(seed);
      const pick = <T>(list: readonly T[]): T | undefined =>
        list[Math.floor(random() * list.length)];
      const fake = new FakeIndexedDb();
      const tabs = Array.from({ length: 4 }, () => memoryGateway({ fake, clock: () => t0 }));
      for (const text of ["apple", "pear", "kiwi", "plum"])
        await tabs[0]!.insertWord(newWord(text));
      await tabs[0]!.insertGroup(group("g_0", "组0"));
      // What each tab last read: its cards and its groups grow stale as the others change things.
      const copies = await Promise.all(tabs.map((tab) => tab.listWords()));
      const answers = new Map<WebGateway, Awaited<ReturnType<WebGateway["recordReview"]>>>();
      let made = 0;

      const step = async (tab: WebGateway, i: number): Promise<unknown> => {
        const seen = copies[i] ?? [];
        const card = pick(seen);
        const roll = random();
        made += 1;
        if (roll < 0.3 && card) {
          const recorded = await tab.recordReview(card, wrongAnswer(t0 + made));
          answers.set(tab, recorded);
          return recorded;
        }
        if (roll < 0.38 && card) return tab.recordReview(card, skip(t0 + made));
        if (roll < 0.45) {
          const mine = answers.get(tab);
          if (!mine) return;
          answers.delete(tab);
          const skipLog = skip(t0 + made)(mine.before).log;
          return tab.takeBackReview(mine.log.id, mine.word, mine.before, skipLog);
        }
        if (roll < 0.55 && card) return tab.editWord(card.id, { notes: `笔记 ${made}` }, t0 + made);
        if (roll < 0.62) return tab.insertWord(newWord(`word${made}`));
        if (roll < 0.7) return tab.insertGroup(group(`g_${made}`, `组${made}`));
        if (roll < 0.76) {
          const groups = await tab.listGroups();
          const target = pick(groups);
          if (target && card) return tab.setWordsGroup([card.id], target.id, t0 + made);
          return;
        }
        if (roll < 0.8) {
          const target = pick(await tab.listGroups());
          if (target) return tab.editGroup(target.id, { enabled: random() < 0.5 }, t0 + made);
          return;
        }
        if (roll < 0.83) {
          const target = pick(await tab.listGroups());
          if (target) return tab.deleteGroup(target.id);
          return;
        }
        if (roll < 0.86 && card) return tab.deleteWord(card.id);
        if (roll < 0.88) return tab.resetProgress(t0 + made);
        if (roll < 0.9) return tab.createBackup("2024-05-01", t0 + made, true);
        if (roll < 0.92) {
          const backup = pick(await tab.listBackups());
          if (backup) return tab.restoreBackup(backup.fileName, "2024-05-02", t0 + made);
          return;
        }
        if (roll < 0.96) return tab.setSetting("daily_goal", String(made), t0 + made);
        // Reads the book again, as a tab does when another tells it of a change.
        copies[i] = await tab.listWords();
      };

      for (let round = 0; round < 40; round += 1) {
        // The four tabs start their steps a few turns apart, so their transactions interleave.
        await Promise.all(
          tabs.map(async (tab, i) => {
            await ticks(Math.floor(random() * 6));
            await step(tab, i).catch(() => undefined);
          }),
        );
      }

      const reader = memoryGateway({ fake, clock: () => t0 });
      const words = await reader.listWords();
      const groups = new Set((await reader.listGroups()).map((g) => g.id));
      for (const word of words) {
        const { attempts, answers } = await attemptsAndLogs(reader, word.id);
        expect(attempts, word.word).toBe(answers);
        expect(word.groupId === null || groups.has(word.groupId), word.word).toBe(true);
      }
      expect(made).toBeGreaterThan(100);
    },
    30_000,
  );
});
