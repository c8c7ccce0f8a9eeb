// The steps the tools share to find words and groups in the word-book store: the word filter read
// from a call's arguments, its matches, a group by id or name, and a word by id or spelling.

import type { Word, WordGroup, WordMark } from "../shared/records";
import { wordBookStore } from "../wordbook/wordbook-store";
import { toolMarkValues } from "./tools";

export type ToolArgs = Record<string, unknown>;

export interface WordFilter {
  ids?: string[];
  search?: string;
  category?: string;
  group?: string;
  mark?: WordMark;
  enabled?: boolean;
  dictationEnabled?: boolean;
  studyEnabled?: boolean;
  all?: boolean;
}

export const filterTexts = {
  noCondition: "需要提供筛选条件，或明确传 all=true 表示全部单词",
} as const;

export function groupNotFound(reference: string): string {
  return `找不到分组「${reference}」`;
}

export function isMarkValue(value: unknown): value is WordMark {
  return typeof value === "string" && (toolMarkValues as readonly string[]).includes(value);
}

const switchKeys = ["enabled", "dictationEnabled", "studyEnabled"] as const;

/** The word filter of a call's arguments; a value of the wrong type counts as absent. */
export function readFilterArgs(args: ToolArgs): WordFilter {
  const filter: WordFilter = {};
  if (Array.isArray(args.ids)) {
    filter.ids = args.ids.filter((id): id is string => typeof id === "string");
  }
  for (const key of ["search", "category", "group"] as const) {
    const value = args[key];
    if (typeof value === "string") filter[key] = value;
  }
  if (isMarkValue(args.mark)) filter.mark = args.mark;
  for (const key of switchKeys) {
    const value = args[key];
    if (typeof value === "boolean") filter[key] = value;
  }
  if (typeof args.all === "boolean") filter.all = args.all;
  return filter;
}

/** The arguments without one key, for tools in which that key is the value to apply. */
export function withoutKey(args: ToolArgs, key: string): ToolArgs {
  const rest = { ...args };
  delete rest[key];
  return rest;
}

export function findGroup(
  reference: string,
  groups: readonly WordGroup[] = wordBookStore.getState().groups,
): WordGroup | undefined {
  const byId = groups.find((group) => group.id === reference);
  if (byId) return byId;
  const name = reference.trim().toLowerCase();
  return groups.find((group) => group.name.toLowerCase() === name);
}

const notBlank = (text: string | undefined): text is string =>
  text !== undefined && text.trim() !== "";

/** The words a filter matches, in store order; throws without a condition or for a missing group. */
export function resolveWordFilter(filter: WordFilter): Word[] {
  const { words, groups } = wordBookStore.getState();
  const hasCondition =
    (filter.ids !== undefined && filter.ids.length > 0) ||
    notBlank(filter.search) ||
    notBlank(filter.category) ||
    notBlank(filter.group) ||
    filter.mark !== undefined ||
    switchKeys.some((key) => filter[key] !== undefined);
  if (!hasCondition && filter.all !== true) throw new Error(filterTexts.noCondition);

  let matches = [...words];
  if (filter.ids !== undefined && filter.ids.length > 0) {
    const listed = new Set(filter.ids);
    matches = matches.filter((word) => listed.has(word.id));
  }
  if (notBlank(filter.search)) {
    const needle = filter.search.trim().toLowerCase();
    matches = matches.filter(
      (word) =>
        word.word.toLowerCase().includes(needle) ||
        word.meanings.some((meaning) => meaning.toLowerCase().includes(needle)),
    );
  }
  if (notBlank(filter.category)) {
    const category = filter.category.trim();
    matches = matches.filter((word) => word.category === category);
  }
  if (notBlank(filter.group)) {
    const group = findGroup(filter.group, groups);
    if (!group) throw new Error(groupNotFound(filter.group));
    matches = matches.filter((word) => word.groupId === group.id);
  }
  if (filter.mark !== undefined) matches = matches.filter((word) => word.mark === filter.mark);
  for (const key of switchKeys) {
    const value = filter[key];
    if (value !== undefined) matches = matches.filter((word) => word[key] === value);
  }
  return matches;
}

/** A word by its id, else by its spelling; throws when there is none. */
export function findWord(args: ToolArgs): Word {
  const { words } = wordBookStore.getState();
  const id = typeof args.id === "string" ? args.id.trim() : "";
  const spelling = typeof args.word === "string" ? args.word.trim() : "";
  const byId = id !== "" ? words.find((word) => word.id === id) : undefined;
  if (byId) return byId;
  const lower = spelling.toLowerCase();
  const found =
    words.find((word) => word.word.toLowerCase() === lower) ??
    words.find((word) => word.normalizedWord === lower);
  if (found && spelling !== "") return found;
  if (id !== "") throw new Error(`找不到 ID 为「${id}」的单词`);
  throw new Error(`找不到单词「${spelling}」，可先用 list_words 查询`);
}
