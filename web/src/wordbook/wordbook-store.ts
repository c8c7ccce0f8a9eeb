// The page's copy of the word book: words and groups as last loaded, the word book page's
// filters, and the actions through which every page and the assistant change them. Each action
// calls the gateway first and changes the lists only once the back end has confirmed, so a
// failure leaves them as they were and reaches the caller unchanged. An edit sends only the
// fields it changes and takes the record back as stored, so an edit made from this copy never
// puts back what another tab, an answer or the assistant stored since in a field it left alone.

import { create } from "zustand";
import { gateway, type ImportResult } from "../shared/gateway";
import { errorMessage } from "../shared/lib/error-message";
import { exportWords } from "./export";
import {
  importFile as importWordFile,
  type FileImportOptions,
  type FileImportResult,
} from "./file-import";
import type { TextSource } from "./import-batch";
import {
  importVocabPack as importPack,
  undoVocabImport as undoPackImport,
  type PackImportOptions,
} from "./pack-import";
import type { PackImportResult, VocabPack } from "./packs";
import { loadSeedWords } from "./seed-loader";
import {
  buildNewWord,
  createId,
  type PoolKind,
  type Word,
  type WordGroup,
  type WordInput,
  type WordMark,
  type WordPatch,
  withLearningState,
} from "../shared/records";

export { webStorageCharLimit } from "./pack-import";
export { isQuotaError } from "../shared/lib/storage-quota";

export const wordBookMessages = {
  loadFailed: "词库加载失败",
  missingWord: "单词不存在或已被删除",
  blankGroupName: "分组名称不能为空",
  missingGroup: "分组不存在或已被删除",
} as const;

type SwitchKey = "enabled" | "dictationEnabled" | "studyEnabled";

export interface WordBookState {
  words: Word[];
  groups: WordGroup[];
  loading: boolean;
  error: string | null;
  search: string;
  category: string;
  difficulty: number | null;
  mark: WordMark | "";
  pool: PoolKind;

  load: () => Promise<void>;
  create: (input: WordInput) => Promise<Word>;
  /**
   * Writes the fields of `patch` over the word as stored and answers the stored word; an empty
   * patch sends nothing and answers the copy.
   */
  update: (id: string, patch: WordPatch) => Promise<Word>;
  /**
   * Lays the learning state an answer or its undo stored for a word over the copy's word, which
   * keeps its other fields; sends nothing.
   */
  takeLearningState: (word: Word) => void;
  remove: (id: string) => Promise<void>;
  /** `now` (default the current time) is the group's creation time. */
  createGroup: (name: string, now?: number) => Promise<WordGroup>;
  renameGroup: (id: string, name: string) => Promise<void>;
  deleteGroup: (id: string) => Promise<void>;
  setGroupEnabled: (id: string, enabled: boolean) => Promise<void>;
  setWordsEnabled: (ids: readonly string[], value: boolean) => Promise<void>;
  setWordsDictationEnabled: (ids: readonly string[], value: boolean) => Promise<void>;
  setWordsStudyEnabled: (ids: readonly string[], value: boolean) => Promise<void>;
  applyStudySelection: (
    enableIds: readonly string[],
    disableIds: readonly string[],
  ) => Promise<void>;
  setWordsGroup: (ids: readonly string[], groupId: string | null) => Promise<void>;
  setWordMark: (id: string, mark: WordMark) => Promise<void>;
  importFile: (file: TextSource, options?: FileImportOptions) => Promise<FileImportResult>;
  importVocabPack: (pack: VocabPack, options?: PackImportOptions) => Promise<PackImportResult>;
  undoVocabImport: (result: PackImportResult) => Promise<void>;
  exportFile: () => Promise<string | null>;
  restoreSeed: () => Promise<ImportResult>;
  setSearch: (search: string) => void;
  setCategory: (category: string) => void;
  setDifficulty: (difficulty: number | null) => void;
  setMark: (mark: WordMark | "") => void;
  setPool: (pool: PoolKind) => void;
}

/** The id when it is a non-empty text naming a known group, else null. */
function knownGroupId(groups: readonly WordGroup[], groupId: unknown): string | null {
  if (typeof groupId !== "string" || groupId === "") return null;
  return groups.some((group) => group.id === groupId) ? groupId : null;
}

function trimmedGroupName(name: string): string {
  const trimmed = name.trim();
  if (trimmed === "") throw new Error(wordBookMessages.blankGroupName);
  return trimmed;
}

export const wordBookStore = create<WordBookState>()((set, get) => {
  const replaceWord = (word: Word) =>
    set((state) => ({ words: state.words.map((w) => (w.id === word.id ? word : w)) }));
  const replaceGroup = (group: WordGroup) =>
    set((state) => ({ groups: state.groups.map((g) => (g.id === group.id ? group : g)) }));

  /** Sends only the listed words whose switch differs, then sets it on every listed word. */
  const setSwitch = async (
    key: SwitchKey,
    ids: readonly string[],
    value: boolean,
    send: (ids: string[], value: boolean) => Promise<void>,
  ) => {
    const listed = new Set(ids);
    const changed = get()
      .words.filter((word) => listed.has(word.id) && word[key] !== value)
      .map((word) => word.id);
    if (changed.length === 0) return;
    await send(changed, value);
    set((state) => ({
      words: state.words.map((word) => (listed.has(word.id) ? { ...word, [key]: value } : word)),
    }));
  };

  return {
    words: [],
    groups: [],
    loading: false,
    error: null,
    search: "",
    category: "",
    difficulty: null,
    mark: "",
    pool: "practice",

    load: async () => {
      set({ loading: true, error: null });
      try {
        const [words, groups] = await Promise.all([gateway.listWords(), gateway.listGroups()]);
        set({ words, groups, loading: false });
      } catch (error) {
        set({
          loading: false,
          error: errorMessage(error, wordBookMessages.loadFailed),
        });
      }
    },

    create: async (input) => {
      const now = Date.now();
      const groupId = knownGroupId(get().groups, input.groupId);
      const word = buildNewWord({ ...input, groupId }, now);
      await gateway.insertWord(word);
      set((state) => ({ words: [...state.words, word] }));
      return word;
    },

    update: async (id, patch) => {
      const now = Date.now();
      const { words, groups } = get();
      const current = words.find((word) => word.id === id);
      if (!current) throw new Error(wordBookMessages.missingWord);
      if (Object.keys(patch).length === 0) return current;
      const sent: WordPatch =
        "groupId" in patch ? { ...patch, groupId: knownGroupId(groups, patch.groupId) } : patch;
      const stored = await gateway.editWord(id, sent, now);
      replaceWord(stored);
      return stored;
    },

    takeLearningState: (answered) => {
      const copy = get().words.find((word) => word.id === answered.id);
      if (copy) replaceWord(withLearningState(copy, answered));
    },

    remove: async (id) => {
      await gateway.deleteWord(id);
      set((state) => ({ words: state.words.filter((word) => word.id !== id) }));
    },

    createGroup: async (name, now = Date.now()) => {
      const group: WordGroup = {
        id: createId("g_"),
        name: trimmedGroupName(name),
        enabled: true,
        createdAt: now,
        updatedAt: now,
      };
      await gateway.insertGroup(group);
      set((state) => ({ groups: [...state.groups, group] }));
      return group;
    },

    renameGroup: async (id, name) => {
      const now = Date.now();
      const trimmed = trimmedGroupName(name);
      if (!get().groups.some((group) => group.id === id)) {
        throw new Error(wordBookMessages.missingGroup);
      }
      replaceGroup(await gateway.editGroup(id, { name: trimmed }, now));
    },

    deleteGroup: async (id) => {
      await gateway.deleteGroup(id);
      set((state) => ({
        groups: state.groups.filter((group) => group.id !== id),
        words: state.words.map((word) => (word.groupId === id ? { ...word, groupId: null } : word)),
      }));
    },

    setGroupEnabled: async (id, enabled) => {
      const now = Date.now();
      if (!get().groups.some((group) => group.id === id)) return;
      replaceGroup(await gateway.editGroup(id, { enabled }, now));
    },

    setWordsEnabled: (ids, value) =>
      setSwitch("enabled", ids, value, (changed, v) => gateway.setWordsEnabled(changed, v)),
    setWordsDictationEnabled: (ids, value) =>
      setSwitch("dictationEnabled", ids, value, (changed, v) =>
        gateway.setWordsDictationEnabled(changed, v),
      ),
    setWordsStudyEnabled: (ids, value) =>
      setSwitch("studyEnabled", ids, value, (changed, v) =>
        gateway.setWordsStudyEnabled(changed, v),
      ),

    applyStudySelection: async (enableIds, disableIds) => {
      const enable = new Set(enableIds);
      const disable = new Set(disableIds);
      const { words } = get();
      const toEnable = words.filter((w) => enable.has(w.id) && !w.studyEnabled).map((w) => w.id);
      const toDisable = words.filter((w) => disable.has(w.id) && w.studyEnabled).map((w) => w.id);
      if (toEnable.length === 0 && toDisable.length === 0) return;
      await gateway.setStudySelection(toEnable, toDisable);
      set((state) => ({
        words: state.words.map((word) =>
          enable.has(word.id)
            ? { ...word, studyEnabled: true }
            : disable.has(word.id)
              ? { ...word, studyEnabled: false }
              : word,
        ),
      }));
    },

    setWordsGroup: async (ids, groupId) => {
      const now = Date.now();
      const target = knownGroupId(get().groups, groupId);
      const listed = new Set(ids);
      const changed = get()
        .words.filter((word) => listed.has(word.id) && word.groupId !== target)
        .map((word) => word.id);
      if (changed.length === 0) return;
      await gateway.setWordsGroup(changed, target, now);
      const moved = new Set(changed);
      set((state) => ({
        words: state.words.map((word) =>
          moved.has(word.id) ? { ...word, groupId: target, updatedAt: now } : word,
        ),
      }));
    },

    setWordMark: async (id, mark) => {
      const now = Date.now();
      const current = get().words.find((word) => word.id === id);
      if (!current || current.mark === mark) return;
      await gateway.setWordMark(id, mark, now);
      set((state) => ({
        words: state.words.map((word) =>
          word.id === id ? { ...word, mark, updatedAt: now } : word,
        ),
      }));
    },

    importFile: (file, options = {}) => importWordFile(file, options, get()),
    importVocabPack: (pack, options = {}) => importPack(pack, options, get()),
    undoVocabImport: (result) => undoPackImport(result, get()),

    exportFile: async () => {
      // The list is read afresh: the store may never have loaded it (the assistant calls this
      // without the word book page).
      const words = await gateway.listWords();
      return exportWords(words, Date.now());
    },

    restoreSeed: async () => {
      const now = Date.now();
      const seed = await loadSeedWords(now);
      const result = await gateway.restoreSeed(seed.words, now);
      await get().load();
      return { ...result, issues: [...seed.issues, ...result.issues] };
    },

    setSearch: (search) => set({ search }),
    setCategory: (category) => set({ category }),
    setDifficulty: (difficulty) => set({ difficulty }),
    setMark: (mark) => set({ mark }),
    setPool: (pool) => set({ pool }),
  };
});

/** The same store, under a hook's name for components. */
export const useWordBookStore = wordBookStore;

/** The words that pass the word book page's filters, in their given order. */
export function filterWords(
  words: readonly Word[],
  search: string,
  category: string,
  difficulty: number | null,
  mark: string = "",
): Word[] {
  const needle = search.trim().toLowerCase();
  const contains = (text: string) => text.toLowerCase().includes(needle);
  return words.filter((word) => {
    if (category !== "" && word.category !== category) return false;
    if (difficulty !== null && word.difficulty !== difficulty) return false;
    if (mark !== "" && word.mark !== mark) return false;
    if (needle === "") return true;
    return (
      contains(word.word) ||
      word.meanings.some(contains) ||
      contains(word.category) ||
      word.tags.some(contains)
    );
  });
}

const categoryCollator = new Intl.Collator("zh-CN");

/** The distinct non-empty categories, in Chinese collation order. */
export function listCategories(words: readonly Word[]): string[] {
  const categories = new Set(words.map((word) => word.category).filter((c) => c !== ""));
  return [...categories].sort(categoryCollator.compare);
}
