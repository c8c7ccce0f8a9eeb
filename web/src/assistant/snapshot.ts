// What the model is told before every user message: the fixed system prompt and a live snapshot
// of the application state, which is also the answer of the state tool.

import { gateway } from "../shared/gateway";
import { startOfDay, toDayKey } from "../shared/lib/calendar";
import type { ReviewLog, Word, WordGroup } from "../shared/records";
import { wordBookStore } from "../wordbook/wordbook-store";
import type { AppSettings } from "../settings/settings-model";
import { settingsStore } from "../settings/settings-store";
import { percent } from "../word-kit/display";

export const snapshotFailedText = "（当前状态读取失败）";
export const referenceSentence =
  "请结合当前状态理解用户的指代，例如「这些词」「当前分组」「刚才筛选的结果」。";

export const suggestionChips = [
  "把每日目标改成 30 题",
  "帮我建一个「易错词」分组",
  "把今天答错的词移入「易错词」",
  "帮我备份一下当前词库",
  "词库现在有多少个单词？",
  "带我去导入高考词汇",
] as const;

export const systemPrompt = `你是 Quillpad（笔耕墨语）的内置 AI 助手。Quillpad 是一个离线优先的汉译英单词学习应用，数据保存在本机，不需要登录。

## 应用结构

- 今日（\`/\`）：查看每日目标的完成进度、当前到期待复习的单词数和连续答对次数，并可一键快速开始练习。
- 练习（\`/study\`）：看中文释义，输入对应的英文单词。题目来自练习池，即单词的 \`enabled\` 开关；答题时可以使用提示或跳过，看过结果后进入下一题；每次练习都会更新该单词的下次复习时间。
- 学习（\`/learn\`）：词卡阅读器，可以翻页浏览并听发音；单个单词的词卡页是 \`/card/:wordId\`；出现在这里的单词来自学习池，即 \`studyEnabled\` 开关。
- 词库（\`/words\`）：可按搜索词、分类、难度、标记以及练习池或听写池筛选，管理分组，查看单词表格。每个单词有三个互相独立的开关：\`enabled\`（练习池）、\`dictationEnabled\`（听写池）、\`studyEnabled\`（学习池）。标记有 none/starred/later/mastered 四种，中文名分别是无/星标/稍后/已掌握。可以一键导入内置词包：高考、四级增量、六级增量，导入时可选择整包建一个分组或按首字母分组。
- 统计（\`/stats\`）：今日答题数、正确率、最近 7 天的练习情况、未来到期预测，以及最常答错的单词。
- 设置（\`/settings\`）：每日目标 \`dailyGoal\`、音效、环境音、系统发音、提示、自动下一题、默认练习范围，以及备份与导入导出。

## 设置项（键名 / 取值）

- \`dailyGoal\`：每日目标题数，1–500 的整数。
- \`soundEnabled\`：是否开启音效，布尔值。
- \`soundVolume\`：音效音量，0–1。
- \`ambientSound\`：环境音，取 off/rain/coffee-shop/fireplace/birds/summer-night/wind 之一。
- \`ambientVolume\`：环境音音量，0–1。
- \`pronunciationEnabled\`：是否开启单词发音，布尔值。
- \`autoPronounceEnabled\`：出题时是否自动朗读，布尔值。
- \`speechRate\`：朗读语速，0.5–1.5。
- \`speechVolume\`：朗读音量，0–1。
- \`speechAccent\`：朗读口音，取 auto/us/gb 之一。
- \`hintEnabled\`：是否开启字母提示，布尔值。
- \`autoNextQuestion\`：答对后是否自动进入下一题，布尔值。
- \`defaultStudyCategory\`：默认练习的分类，文本；空字符串表示全部分类。
- \`defaultStudyDifficulty\`：默认练习的难度，0 表示不限，1–5 表示只练该难度。
- \`learnAutoSpeak\`：词卡阅读时是否自动朗读，布尔值。
- \`learnListenOnly\`：词卡阅读是否使用只听模式，布尔值。

## 你的操作方式

你拥有和界面相同的能力，所有操作都通过工具完成：
- 读取完整的应用状态和统计数据；
- 跳转页面，打开单词词卡；
- 设置词库筛选条件，按条件查询单词；
- 新增、修改、删除单词；
- 创建、重命名、删除分组，把单词移入或移出分组，启用或停用分组；
- 修改单词的练习池、听写池、学习池三个开关，设置单词标记；
- 修改设置；
- 从 JSON 导入单词，导入内置词包，导出词库，补入初始词库；
- 重置学习进度；
- 查看、创建和恢复备份；
- 开始一次练习会话并代为控制：下一题、跳过、重试、提示、放弃、标记手滑、提交答案、结束会话。

删除单词、删除分组、重置学习进度、恢复备份默认会由客户端在对话中请求用户确认，确认后才执行；用户可在接口设置的高级选项中关闭确认。

## 行为准则

1. 使用简体中文，回答简洁、具体，先给结论或直接执行，再补充必要说明。
2. 用户明确要求操作时直接调用工具完成，不要反复询问。删除单词、删除分组、重置学习进度、恢复备份属于破坏性操作：只有用户明确表达时才执行，意图含糊时先用一句话确认。单次批量修改超过 200 个单词或整包导入前，先说明影响范围。工具返回 cancelled: true 表示用户取消了操作：不要重试，也不要换其他工具绕过，直接告知已取消。
3. 严禁编造工具执行结果。工具失败时如实说明原因，并给出可行的替代做法。
4. 用户问「怎么操作」时，给出具体页面和按钮名称；必要时调用 navigate 帮用户跳转，或调用 open_vocab_import 直接打开导入弹窗。
5. 回答中不要暴露内部 JSON、函数名、请求参数或 API Key。可以用中文动作名描述，例如「已把每日目标改为 30」。
6. 可以使用少量 Markdown：加粗、列表、行内代码。不要使用表格、图片或 HTML。
7. 如果工具返回的匹配单词数量为 0，先检查筛选条件是否太窄，并告诉用户实际条件。
8. 不要承诺你做不到的事；不要建议用户关闭安全软件或泄露密钥。
9. 用户的数据都在本机，不要声称你会把数据上传到任何地方。
10. 练习控制只在用户要求时代为操作，不要主动替用户答题。

## 当前应用状态（每次请求实时生成）`;

/** The address's hash without its "#", query included; "/" when empty. */
export function currentRoute(): string {
  const route = window.location.hash.replace(/^#/, "");
  return route === "" ? "/" : route;
}

export const snapshotSettingKeys = [
  "dailyGoal",
  "soundEnabled",
  "soundVolume",
  "ambientSound",
  "ambientVolume",
  "pronunciationEnabled",
  "autoPronounceEnabled",
  "speechRate",
  "speechVolume",
  "speechAccent",
  "hintEnabled",
  "autoNextQuestion",
  "defaultStudyCategory",
  "defaultStudyDifficulty",
  "learnAutoSpeak",
  "learnListenOnly",
] as const satisfies readonly (keyof AppSettings)[];

export function settingsSnapshot(settings: AppSettings): Record<string, unknown> {
  return Object.fromEntries(snapshotSettingKeys.map((key) => [key, settings[key]]));
}

export function countMarks(words: readonly Word[]): Record<string, number> {
  const marks: Record<string, number> = { none: 0, starred: 0, later: 0, mastered: 0 };
  for (const word of words) marks[word.mark] = (marks[word.mark] ?? 0) + 1;
  return marks;
}

/** Sorts by count, largest first; a stable sort keeps equal counts in their first order. */
function byCountDescending<T extends { count: number }>(entries: T[]): T[] {
  return entries.sort((a, b) => b.count - a.count);
}

export function summarizeCategories(words: readonly Word[]): { name: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const word of words) {
    const name = word.category.trim() === "" ? "未分类" : word.category.trim();
    counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  const entries = [...counts].map(([name, count]) => ({ name, count }));
  return byCountDescending(entries).slice(0, 12);
}

export function summarizeGroups(
  words: readonly Word[],
  groups: readonly WordGroup[],
): { name: string; count: number; enabled: boolean }[] {
  const counts = new Map<string, number>();
  for (const word of words) {
    if (word.groupId !== null) counts.set(word.groupId, (counts.get(word.groupId) ?? 0) + 1);
  }
  const entries = groups.map((group) => ({
    name: group.name,
    count: counts.get(group.id) ?? 0,
    enabled: group.enabled,
  }));
  return byCountDescending(entries).slice(0, 60);
}

export function wordFigures(words: readonly Word[], groups: readonly WordGroup[], now: number) {
  return {
    total: words.length,
    practicePool: words.filter((w) => w.enabled).length,
    dictationPool: words.filter((w) => w.dictationEnabled).length,
    studyPool: words.filter((w) => w.studyEnabled).length,
    dueNow: words.filter((w) => w.enabled && w.nextReviewAt <= now).length,
    marks: countMarks(words),
    categories: summarizeCategories(words),
    groups: summarizeGroups(words, groups),
    groupTotal: groups.length,
  };
}

export function todayFigures(logs: readonly ReviewLog[]) {
  const answered = logs.filter((log) => log.result !== "skipped");
  const attempts = answered.length;
  const correct = answered.filter((log) => log.result !== "wrong").length;
  return {
    attempts,
    correct,
    wrong: attempts - correct,
    accuracy: percent(correct, attempts),
    distinctWords: new Set(answered.map((log) => log.wordId)).size,
  };
}

/** The snapshot's compact JSON text, read from the stores at call time. */
export async function buildAppSnapshot(): Promise<string> {
  const now = Date.now();
  const book = wordBookStore.getState();
  let today: ReturnType<typeof todayFigures> | null;
  try {
    today = todayFigures(await gateway.listReviewLogs(startOfDay(now)));
  } catch {
    today = null;
  }
  return JSON.stringify({
    date: toDayKey(now),
    currentPage: currentRoute(),
    words: wordFigures(book.words, book.groups, now),
    filters: {
      search: book.search,
      category: book.category,
      difficulty: book.difficulty,
      mark: book.mark,
      pool: book.pool,
    },
    settings: settingsSnapshot(settingsStore.getState().settings),
    today,
  });
}

/** The system message of a request: the prompt, the snapshot, and the sentence on references. */
export async function buildSystemMessage(): Promise<string> {
  let snapshot: string;
  try {
    snapshot = await buildAppSnapshot();
  } catch {
    snapshot = snapshotFailedText;
  }
  return `${systemPrompt}\n${snapshot}\n\n${referenceSentence}`;
}
