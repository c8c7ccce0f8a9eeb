// Carries out the model's tool calls through the same stores and gateway operations as the
// page's buttons. Every call ends in a result whose JSON text goes back to the model; nothing
// here throws to its caller.

import { gateway } from "../shared/gateway";
import { toDayKey } from "../shared/lib/calendar";
import { uiStore } from "../shared/ui-store";
import type { Word, WordGroup, WordMark, WordPatch } from "../shared/records";
import { wordBookStore } from "../wordbook/wordbook-store";
import { practiceStore } from "../practice/session-store";
import type { AppSettings } from "../settings/settings-model";
import { settingsStore, type SettingsPatch } from "../settings/settings-store";
import { buildImportBatch, importBatch } from "../wordbook/import-batch";
import { wordInputSchema } from "../wordbook/word-list-schema";
import { assistantSeams, seamTexts, type PackGroupMode } from "./seams";
import { buildAppSnapshot } from "./snapshot";
import type { ToolCall } from "./stream";
import {
  backupActions,
  packGroupModes,
  toolAmbientIds,
  toolMarkValues,
  toolRoutes,
  toolStudyModes,
  type ToolName,
} from "./tools";
import {
  findGroup,
  findWord,
  groupNotFound,
  isMarkValue,
  readFilterArgs,
  resolveWordFilter,
  withoutKey,
  type ToolArgs,
} from "./word-filter";

export interface ToolResult {
  ok: boolean;
  /** JSON text for the model. */
  content: string;
}

export const executorTexts = {
  badJson: "工具参数不是合法的 JSON",
  notObject: "工具参数必须是对象",
  failed: "操作失败",
  noMatches: "没有匹配的单词，请放宽筛选条件",
  packNote: "词包导入弹窗已打开，请用户在弹窗中选择词包和分组方式，然后点击「导入本包」。",
  restoredNote: "数据已从备份恢复",
} as const;

/** Read failures of the arguments text, as values. */
export type ParsedArgs = { ok: true; args: ToolArgs } | { ok: false; error: string };

/** The arguments text as an object: empty counts as {}, anything but an object fails. */
export function parseToolArgs(text: string): ParsedArgs {
  const trimmed = text.trim();
  if (trimmed === "") return { ok: true, args: {} };
  let value: unknown;
  try {
    value = JSON.parse(trimmed);
  } catch {
    return { ok: false, error: executorTexts.badJson };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return { ok: false, error: executorTexts.notObject };
  }
  return { ok: true, args: value as ToolArgs };
}

function toolSuccess(fields: Record<string, unknown>): ToolResult {
  return { ok: true, content: JSON.stringify({ ok: true, ...fields }) };
}

export function toolFailure(message: string): ToolResult {
  return { ok: false, content: JSON.stringify({ ok: false, error: message }) };
}

/** A failed check: ends the call with its message. */
class ToolCheck extends Error {}

function fail(message: string): never {
  throw new ToolCheck(message);
}

const store = () => wordBookStore.getState();

function setHash(path: string): void {
  window.location.hash = "#" + path;
}

/** A number argument to the nearest whole number, halves upward. */
const roundHalfUp = (value: number) => Math.floor(value + 0.5);

function trimmedText(value: unknown): string {
  return typeof value === "string" ? value.trim() : "";
}

export function wordSummary(word: Word, groups: readonly WordGroup[] = store().groups) {
  return {
    id: word.id,
    word: word.word,
    meanings: word.meanings.slice(0, 2),
    category: word.category,
    difficulty: word.difficulty,
    mark: word.mark,
    group: groups.find((group) => group.id === word.groupId)?.name ?? null,
    enabled: word.enabled,
    dictationEnabled: word.dictationEnabled,
    studyEnabled: word.studyEnabled,
  };
}

function storedWord(id: string): Word {
  const word = store().words.find((w) => w.id === id);
  if (!word) throw new Error("单词不存在或已被删除");
  return word;
}

/** The words a filter of these arguments matches; none fails with the "no matches" text. */
function matchesOf(args: ToolArgs): Word[] {
  const matches = resolveWordFilter(readFilterArgs(args));
  if (matches.length === 0) fail(executorTexts.noMatches);
  return matches;
}

type TargetGroup = { kind: "unchanged" } | { kind: "none" } | { kind: "group"; group: WordGroup };

async function resolveTargetGroup(value: unknown, allowCreate: boolean): Promise<TargetGroup> {
  if (value === undefined) return { kind: "unchanged" };
  if (typeof value !== "string" || value.trim() === "") return { kind: "none" };
  const reference = value.trim();
  const found = findGroup(reference);
  if (found) return { kind: "group", group: found };
  if (!allowCreate) fail(groupNotFound(reference));
  return { kind: "group", group: await store().createGroup(reference) };
}

const targetGroupId = (target: TargetGroup) => (target.kind === "group" ? target.group.id : null);

const flagSetters = [
  ["enabled", "练习池", (ids: string[], v: boolean) => store().setWordsEnabled(ids, v)],
  [
    "dictationEnabled",
    "听写池",
    (ids: string[], v: boolean) => store().setWordsDictationEnabled(ids, v),
  ],
  ["studyEnabled", "学习池", (ids: string[], v: boolean) => store().setWordsStudyEnabled(ids, v)],
] as const;

/** The text of one switch change, as the chips and results show it. */
export function flagText(key: string, value: boolean): string {
  const name = flagSetters.find(([flag]) => flag === key)?.[1] ?? key;
  return name + (value ? "开" : "关");
}

async function applyWordFlags(wordId: string, args: ToolArgs): Promise<string[]> {
  const texts: string[] = [];
  for (const [key, name, setter] of flagSetters) {
    const value = args[key];
    if (typeof value !== "boolean") continue;
    await setter([wordId], value);
    texts.push(name + (value ? "开" : "关"));
  }
  return texts;
}

function readMark(value: unknown): WordMark | undefined {
  if (value === undefined) return undefined;
  if (isMarkValue(value)) return value;
  return fail("mark 值无效，可选：" + toolMarkValues.join("、"));
}

async function refreshStatistics(): Promise<void> {
  try {
    await assistantSeams().statistics.refresh();
  } catch {
    // The statistics catch up at their next refresh.
  }
}

const wordFieldKeys = [
  "word",
  "meanings",
  "acceptedAnswers",
  "phonetic",
  "exampleSentence",
  "notes",
  "category",
  "tags",
  "difficulty",
] as const;

function pickWordFields(args: ToolArgs): Record<string, unknown> {
  const picked: Record<string, unknown> = {};
  for (const key of wordFieldKeys) if (key in args) picked[key] = args[key];
  return picked;
}

/** The word-input schema over the fields; its messages joined when it refuses them. */
function checkWordInput(fields: Record<string, unknown>) {
  const parsed = wordInputSchema.safeParse(fields);
  if (!parsed.success) fail(parsed.error.issues.map((issue) => issue.message).join("；"));
  return parsed.data;
}

// ---- settings -------------------------------------------------------------------------------

const booleanSettings = [
  "soundEnabled",
  "pronunciationEnabled",
  "autoPronounceEnabled",
  "hintEnabled",
  "autoNextQuestion",
  "learnAutoSpeak",
  "learnListenOnly",
] as const;

const numberSettings: Record<string, { low: number; high: number; integer: boolean }> = {
  soundVolume: { low: 0, high: 1, integer: false },
  ambientVolume: { low: 0, high: 1, integer: false },
  speechRate: { low: 0.5, high: 1.5, integer: false },
  speechVolume: { low: 0, high: 1, integer: false },
  dailyGoal: { low: 1, high: 500, integer: true },
  defaultStudyDifficulty: { low: 0, high: 5, integer: true },
};

const choiceSettings: Record<string, readonly string[]> = {
  ambientSound: toolAmbientIds,
  speechAccent: ["auto", "us", "gb"],
};

export function validateSettingsPatch(value: unknown): SettingsPatch {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Error("settings 必须是一个对象");
  }
  const entries = Object.entries(value as Record<string, unknown>);
  if (entries.length === 0) throw new Error("没有需要修改的设置项");
  const patch: Record<string, unknown> = {};
  for (const [key, raw] of entries) {
    if ((booleanSettings as readonly string[]).includes(key)) {
      if (typeof raw !== "boolean") throw new Error(`设置 ${key} 需要布尔值`);
      patch[key] = raw;
    } else if (key in numberSettings) {
      const { low, high, integer } = numberSettings[key]!;
      const number =
        typeof raw === "number"
          ? raw
          : typeof raw === "string" && raw.trim() !== ""
            ? Number(raw)
            : NaN;
      if (!Number.isFinite(number)) throw new Error(`设置 ${key} 需要数字`);
      if (number < low || number > high) throw new Error(`设置 ${key} 超出范围（${low}–${high}）`);
      patch[key] = integer ? roundHalfUp(number) : number;
    } else if (key in choiceSettings) {
      const allowed = choiceSettings[key]!;
      if (typeof raw !== "string" || !allowed.includes(raw)) {
        throw new Error(`设置 ${key} 的值无效，可选：${allowed.join("、")}`);
      }
      patch[key] = raw;
    } else if (key === "defaultStudyCategory") {
      if (typeof raw !== "string") throw new Error("设置 defaultStudyCategory 需要字符串");
      patch[key] = raw.trim();
    } else {
      throw new Error(`未知的设置项：${key}`);
    }
  }
  return patch as Partial<AppSettings>;
}

// ---- practice -------------------------------------------------------------------------------

async function runStudyAction(action: unknown, args: ToolArgs): Promise<void> {
  const practice = practiceStore.getState();
  switch (action) {
    case "next":
      await practice.loadNextQuestion();
      return;
    case "skip":
      await practice.skipQuestion();
      return;
    case "retry":
      if (practice.phase !== "wrong") fail("只有在答错后的反馈阶段才能重试");
      practice.retry();
      return;
    case "hint":
      if (!practice.requestExtraHint()) {
        fail("当前无法使用额外提示：可能不在答题中、提示已关闭或字母已全部显示");
      }
      return;
    case "give_up":
      if (!(await practice.giveUp())) fail("当前不在答题状态，无法放弃本题");
      return;
    case "mark_slip":
      if (!(await practice.markAsSlip())) fail("只有输入过答案的错题可以标记为手滑");
      return;
    case "submit_answer":
      if (typeof args.answer === "string") practice.setAnswer(args.answer);
      if (!(await practiceStore.getState().submitAnswer())) {
        fail(practiceStore.getState().error ?? "当前不在答题状态，或答案为空");
      }
      return;
    case "reset":
      practice.reset();
      return;
    default:
      fail("action 无效");
  }
}

function practiceFigures(action: unknown) {
  const s = practiceStore.getState();
  return {
    action,
    phase: s.phase,
    questionNumber: s.questionNumber,
    answeredCount: s.answeredCount,
    correctCount: s.correctCount,
    wrongCount: s.wrongCount,
    currentWord: s.currentWord?.word ?? null,
    meaning: s.currentQuestion?.meaning ?? null,
    maskedWord: s.currentQuestion?.maskedWord ?? null,
    result: s.lastEvaluation?.result ?? null,
    emptyReason: s.emptyReason,
    error: s.error,
  };
}

// ---- the tools ------------------------------------------------------------------------------

type Handler = (args: ToolArgs, now: number) => Promise<ToolResult>;

const handlers: Record<ToolName, Handler> = {
  get_app_state: async () => ({ ok: true, content: await buildAppSnapshot() }),

  navigate: async (args) => {
    const path = args.path;
    if (typeof path !== "string" || !(toolRoutes as readonly string[]).includes(path)) {
      fail("页面路径无效，可选：" + toolRoutes.join("、"));
    }
    setHash(path);
    return toolSuccess({ path });
  },

  set_word_filters: async (args) => {
    const book = store();
    if (args.clear === true) {
      book.setSearch("");
      book.setCategory("");
      book.setMark("");
      book.setDifficulty(null);
    }
    if (typeof args.search === "string") book.setSearch(args.search);
    if (typeof args.category === "string") book.setCategory(args.category);
    if (args.difficulty === null) book.setDifficulty(null);
    else if (typeof args.difficulty === "number" && Number.isFinite(args.difficulty)) {
      book.setDifficulty(roundHalfUp(args.difficulty));
    }
    if (typeof args.mark === "string") {
      if (args.mark !== "" && !isMarkValue(args.mark)) fail("mark 值无效");
      book.setMark(args.mark as WordMark | "");
    }
    if (args.pool === "practice" || args.pool === "dictation") book.setPool(args.pool);
    setHash("/words");
    const { words, search, category, difficulty, mark, pool } = store();
    const needle = search.trim().toLowerCase();
    const matched = words.filter(
      (word) =>
        (needle === "" ||
          word.word.toLowerCase().includes(needle) ||
          word.meanings.some((meaning) => meaning.toLowerCase().includes(needle))) &&
        (category === "" || word.category === category) &&
        (difficulty === null || word.difficulty === difficulty) &&
        (mark === "" || word.mark === mark),
    ).length;
    return toolSuccess({ matched, filters: { search, category, difficulty, mark, pool } });
  },

  list_words: async (args) => {
    const matches = resolveWordFilter(readFilterArgs(args));
    const requested = typeof args.limit === "number" ? roundHalfUp(args.limit) : 20;
    const limit = Number.isFinite(requested) ? Math.min(100, Math.max(1, requested)) : 20;
    const { groups } = store();
    return toolSuccess({
      matched: matches.length,
      returned: Math.min(matches.length, limit),
      words: matches.slice(0, limit).map((word) => wordSummary(word, groups)),
    });
  },

  create_group: async (args) => {
    const name = trimmedText(args.name);
    if (name === "") fail("分组名称不能为空");
    const existing = findGroup(name);
    const group = existing ?? (await store().createGroup(name));
    return toolSuccess({ group: group.name, groupId: group.id, created: !existing });
  },

  move_words_to_group: async (args) => {
    const reference = trimmedText(args.group);
    if (reference === "") fail("请提供目标分组名称");
    const matches = matchesOf(withoutKey(args, "group"));
    let group = findGroup(reference);
    const created = !group;
    if (!group) {
      if (args.createIfMissing === false) fail(groupNotFound(reference));
      group = await store().createGroup(reference);
    }
    await store().setWordsGroup(
      matches.map((word) => word.id),
      group.id,
    );
    return toolSuccess({ moved: matches.length, group: group.name, groupId: group.id, created });
  },

  set_group_enabled: async (args) => {
    const reference = trimmedText(args.group);
    if (reference === "") fail("请提供分组名称");
    if (typeof args.enabled !== "boolean") fail("enabled 需要布尔值");
    const group = findGroup(reference) ?? fail(groupNotFound(reference));
    await store().setGroupEnabled(group.id, args.enabled);
    return toolSuccess({ group: group.name, enabled: args.enabled });
  },

  set_word_flags: async (args) => {
    const flags = args.flags;
    if (typeof flags !== "object" || flags === null || Array.isArray(flags)) {
      fail("flags 必须是一个对象");
    }
    const given = flags as Record<string, unknown>;
    const chosen = flagSetters.filter(([key]) => typeof given[key] === "boolean");
    if (chosen.length === 0) {
      fail("flags 至少需要包含 enabled、dictationEnabled 或 studyEnabled 中的一项");
    }
    const ids = matchesOf(args).map((word) => word.id);
    const applied: Record<string, boolean> = {};
    for (const [key, , setter] of chosen) {
      const value = given[key] as boolean;
      await setter(ids, value);
      applied[key] = value;
    }
    return toolSuccess({ updated: ids.length, flags: applied });
  },

  set_word_mark: async (args) => {
    const mark = args.mark;
    if (!isMarkValue(mark)) fail("mark 值无效");
    const matches = matchesOf(withoutKey(args, "mark"));
    let updated = 0;
    for (const word of matches.slice(0, 200)) {
      if (word.mark === mark) continue;
      await store().setWordMark(word.id, mark);
      updated += 1;
    }
    return toolSuccess({ updated, matched: matches.length, truncated: matches.length > 200 });
  },

  update_settings: async (args) => {
    const patch = validateSettingsPatch("settings" in args ? args.settings : args);
    await settingsStore.getState().update(patch);
    return toolSuccess({ applied: patch });
  },

  open_vocab_import: async () => {
    setHash("/words");
    uiStore.getState().requestVocabPack();
    return toolSuccess({ opened: true, note: executorTexts.packNote });
  },

  create_word: async (args) => {
    const input = checkWordInput(pickWordFields(args));
    const target = await resolveTargetGroup(args.group, args.createIfMissing !== false);
    const word = await store().create({
      ...input,
      acceptedAnswers: input.acceptedAnswers ?? [],
      groupId: targetGroupId(target),
    });
    const flags = await applyWordFlags(word.id, args);
    const mark = readMark(args.mark);
    if (mark !== undefined) await store().setWordMark(word.id, mark);
    return toolSuccess({ word: wordSummary(storedWord(word.id)), flags });
  },

  update_word: async (args) => {
    const current = findWord(args);
    if ("newWord" in args && trimmedText(args.newWord) === "") fail("newWord 需要非空字符串");
    const target = await resolveTargetGroup(args.group, args.createIfMissing === true);
    const mark = readMark(args.mark);
    // `word` names the word to change; only `newWord` changes its spelling.
    const fields = pickWordFields(withoutKey(args, "word"));
    if ("newWord" in args) fields.word = args.newWord;
    const hasFields = Object.keys(fields).length > 0;
    const hasSwitch = flagSetters.some(([key]) => typeof args[key] === "boolean");
    const hasGroup = "group" in args;
    if (!hasFields && !hasSwitch && !hasGroup && mark === undefined) fail("没有需要修改的字段");
    if (hasFields || hasGroup) {
      // The call is checked as the whole word it would make, but only the fields it names are
      // sent: the word book's copy may be older than the stored word, whose other fields and
      // learning state (an answer given since the turn began) stay as they are.
      const input = checkWordInput({
        word: current.word,
        meanings: current.meanings,
        acceptedAnswers: current.acceptedAnswers,
        phonetic: current.phonetic,
        exampleSentence: current.exampleSentence,
        notes: current.notes,
        category: current.category,
        tags: current.tags,
        difficulty: current.difficulty,
        ...fields,
      });
      const patch: WordPatch = {};
      for (const key of wordFieldKeys) {
        if (key in fields) Object.assign(patch, { [key]: input[key] });
      }
      if (target.kind !== "unchanged") patch.groupId = targetGroupId(target);
      await store().update(current.id, patch);
    }
    const flags = await applyWordFlags(current.id, args);
    if (mark !== undefined) await store().setWordMark(current.id, mark);
    return toolSuccess({ word: wordSummary(storedWord(current.id)), flags });
  },

  delete_words: async (args) => {
    const matches = matchesOf(args);
    await gateway.deleteWords(matches.map((word) => word.id));
    await store().load();
    await refreshStatistics();
    return toolSuccess({
      deleted: matches.length,
      words: matches.slice(0, 20).map((word) => word.word),
      truncated: matches.length > 20,
    });
  },

  rename_group: async (args) => {
    const reference = trimmedText(args.group);
    if (reference === "") fail("请提供分组名称或 ID");
    const name = trimmedText(args.name);
    if (name === "") fail("新分组名称不能为空");
    const group = findGroup(reference) ?? fail(groupNotFound(reference));
    await store().renameGroup(group.id, name);
    return toolSuccess({ group: name });
  },

  delete_group: async (args) => {
    const reference = trimmedText(args.group);
    if (reference === "") fail("请提供分组名称或 ID");
    const group = findGroup(reference) ?? fail(groupNotFound(reference));
    const count = store().words.filter((word) => word.groupId === group.id).length;
    await store().deleteGroup(group.id);
    return toolSuccess({ group: group.name, ungroupedWords: count });
  },

  remove_words_from_group: async (args) => {
    const grouped = resolveWordFilter(readFilterArgs(args)).filter((word) => word.groupId !== null);
    if (grouped.length === 0) fail("匹配的单词都不在任何分组中");
    await store().setWordsGroup(
      grouped.map((word) => word.id),
      null,
    );
    return toolSuccess({ removed: grouped.length });
  },

  import_words: async (args, now) => {
    if (!("payload" in args) || args.payload === undefined || args.payload === null) {
      fail("缺少 payload");
    }
    let root: unknown = args.payload;
    if (typeof root === "string") {
      try {
        root = JSON.parse(root);
      } catch {
        fail("payload 不是合法 JSON");
      }
    }
    const batch = buildImportBatch(root, now);
    if (batch.words.length === 0) {
      const first = batch.issues[0];
      fail("没有可导入的有效词条" + (first ? `：${first.message}` : ""));
    }
    const target = await resolveTargetGroup(args.group, args.createIfMissing !== false);
    const groupId = targetGroupId(target);
    if (groupId !== null) batch.words = batch.words.map((word) => ({ ...word, groupId }));
    const result = await importBatch(batch);
    await store().load();
    await refreshStatistics();
    return toolSuccess({
      inserted: result.inserted,
      updated: result.updated,
      skipped: result.skipped,
      issueCount: result.issues.length,
      issues: result.issues.slice(0, 20),
      group: target.kind === "group" ? target.group.name : null,
    });
  },

  import_vocab_pack: async (args) => {
    const wanted = trimmedText(args.pack);
    if (wanted === "") fail("请提供词包 ID 或名称");
    const packs = assistantSeams().packs;
    const manifest = await packs.loadManifest();
    const lower = wanted.toLowerCase();
    const pack =
      manifest.find((entry) =>
        [entry.id, entry.name, entry.shortName].some((name) => name.toLowerCase() === lower),
      ) ?? fail(`找不到词包「${wanted}」，可选：${manifest.map((entry) => entry.name).join("、")}`);
    const mode = args.groupMode;
    if (typeof mode === "string" && !(packGroupModes as readonly string[]).includes(mode)) {
      fail("groupMode 需要是 single 或 initial");
    }
    const groupMode: PackGroupMode = mode === "initial" ? "initial" : "single";
    const result = await packs.importVocabPack(pack, { groupMode });
    await refreshStatistics();
    return toolSuccess({
      pack: pack.name,
      inserted: result.inserted,
      updated: result.updated,
      skipped: result.skipped,
      groups: result.groups,
      groupMode,
    });
  },

  export_words: async () => {
    const savedTo = await store().exportFile();
    return toolSuccess({ savedTo, canceled: savedTo === null, words: store().words.length });
  },

  restore_seed_words: async () => {
    const result = await store().restoreSeed();
    await refreshStatistics();
    return toolSuccess({
      inserted: result.inserted,
      skipped: result.skipped,
      issues: result.issues.length,
    });
  },

  reset_progress: async (_args, now) => {
    await gateway.resetProgress(now);
    practiceStore.getState().reset();
    await store().load();
    await refreshStatistics();
    return toolSuccess({ reset: true, words: store().words.length });
  },

  manage_backups: async (args, now) => {
    const action = args.action;
    if (typeof action !== "string" || !(backupActions as readonly string[]).includes(action)) {
      fail("action 需要是 list、create 或 restore");
    }
    if (action === "list") {
      const [backups, backupDir] = await Promise.all([
        gateway.listBackups(),
        gateway.getBackupDir(),
      ]);
      return toolSuccess({
        backupDir,
        backups: backups.map(({ fileName, createdAt, size }) => ({ fileName, createdAt, size })),
      });
    }
    if (action === "create") {
      const made = await gateway.createBackup(toDayKey(now), now, true);
      return toolSuccess({ fileName: made.fileName, size: made.size, createdAt: made.createdAt });
    }
    const fileName = trimmedText(args.fileName);
    if (fileName === "") fail("恢复备份需要提供 fileName，可先用 action=list 查看");
    const safety = await gateway.restoreBackup(fileName, toDayKey(now), now);
    practiceStore.getState().reset();
    await store().load();
    await settingsStore.getState().load();
    await refreshStatistics();
    return toolSuccess({
      restored: fileName,
      safetyBackup: safety.fileName,
      note: executorTexts.restoredNote,
    });
  },

  get_statistics: async () => {
    const source = assistantSeams().statistics;
    await source.refresh();
    const { statistics, error } = source.current();
    if (statistics === null || statistics === undefined) {
      fail(error ?? seamTexts.statisticsUnavailable);
    }
    return toolSuccess({ statistics });
  },

  start_study_session: async (args) => {
    const mode = args.mode;
    if (typeof mode !== "string" || !(toolStudyModes as readonly string[]).includes(mode)) {
      fail("mode 无效，可选：" + toolStudyModes.join("、"));
    }
    const category = mode === "category" ? trimmedText(args.category) : "";
    if (mode === "category" && category === "") fail("mode=category 时需要提供分类名称");
    setHash("/study");
    uiStore.getState().requestStudy(mode, category);
    return toolSuccess({
      mode,
      category: mode === "category" ? category : null,
      route: "#/study",
    });
  },

  control_study_session: async (args) => {
    await runStudyAction(args.action, args);
    return toolSuccess(practiceFigures(args.action));
  },

  open_word_card: async (args) => {
    const word = findWord(args);
    setHash("/card/" + encodeURIComponent(word.id));
    return toolSuccess({ word: word.word, id: word.id, route: "#/card/" + word.id });
  },
};

function isToolName(name: string): name is ToolName {
  return Object.hasOwn(handlers, name);
}

export async function executeTool(call: ToolCall): Promise<ToolResult> {
  const parsed = parseToolArgs(call.arguments);
  if (!parsed.ok) return toolFailure(parsed.error);
  if (!isToolName(call.name)) return toolFailure(`未知工具：${call.name}`);
  try {
    return await handlers[call.name](parsed.args, Date.now());
  } catch (error) {
    const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
    return toolFailure(message !== "" ? message : executorTexts.failed);
  }
}
