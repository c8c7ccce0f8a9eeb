// The word book page ("/words"): the ledger of all words with its group bar, toolbar and table,
// and the dialogs that add, edit and delete words, manage groups and import word lists. Every
// change goes through the word-book store; outcomes are shown as notices or inline messages.

import { useCallback, useEffect, useMemo, useState } from "react";
import { Button, EmptyState, InlineError, LoadingState } from "../../shared/kit";
import { uiStore, type ToastTone } from "../../shared/ui-store";
import type { Word, WordGroup, WordInput, WordPatch } from "../../shared/records";
import { filterWords, listCategories, useWordBookStore } from "../wordbook-store";
import { useSettingsStore } from "../../settings/settings-store";
import type { FileImportResult } from "../file-import";
import { WordForm } from "../form/WordForm";
import { groupUpdateMessage } from "../groups/group-edits";
import { GroupBar } from "../groups/GroupBar";
import { GroupManager } from "../groups/GroupManager";
import { importSummary } from "../import-batch";
import { ImportGuideDialog, ImportOptionsDialog, ImportReport } from "../import-dialogs";
import {
  anyFilterSet,
  filterBadge,
  groupCounts,
  latestUpdate,
  ledgerCounts,
  ledgerLead,
  ledgerMeta,
  ledgerView,
  poolLabel,
  shownWords,
} from "./ledger";
import { LedgerToolbar } from "./LedgerToolbar";
import { WordTable } from "./WordTable";
import { VocabPackHost } from "../VocabPackHost";
import { errorMessage } from "../../shared/lib/error-message";
import { DeleteDialog } from "../DeleteDialog";

const notify = (message: string, tone: ToastTone) => uiStore.getState().pushToast(message, tone);

type FormTarget = { word: Word | null };

function DeleteWordDialog({ word, onClose }: { word: Word; onClose: () => void }) {
  const [busy, setBusy] = useState(false);
  const confirm = async () => {
    setBusy(true);
    try {
      await useWordBookStore.getState().remove(word.id);
      notify(`已删除「${word.word}」及其复习记录`, "success");
      onClose();
    } catch (error) {
      notify(errorMessage(error, "删除失败"), "error");
      setBusy(false);
    }
  };
  return (
    <DeleteDialog
      title="删除这个单词？"
      subtitle="此操作不可撤销，关联的复习日志会一并删除。"
      busy={busy}
      onConfirm={() => void confirm()}
      onClose={onClose}
    >
      <span className="confirm-word">{word.word}</span>
      <p>{word.meanings.join("；")}</p>
    </DeleteDialog>
  );
}

export function WordsPage() {
  const words = useWordBookStore((state) => state.words);
  const groups = useWordBookStore((state) => state.groups);
  const loading = useWordBookStore((state) => state.loading);
  const loadError = useWordBookStore((state) => state.error);
  const search = useWordBookStore((state) => state.search);
  const category = useWordBookStore((state) => state.category);
  const difficulty = useWordBookStore((state) => state.difficulty);
  const mark = useWordBookStore((state) => state.mark);
  const pool = useWordBookStore((state) => state.pool);
  const defaultCategory = useSettingsStore((state) => state.settings.defaultStudyCategory);

  const [validOnly, setValidOnly] = useState(true);
  const [form, setForm] = useState<FormTarget | null>(null);
  const [deleting, setDeleting] = useState<Word | null>(null);
  const [managing, setManaging] = useState<WordGroup | null>(null);
  const [importing, setImporting] = useState<File | null>(null);
  const [report, setReport] = useState<FileImportResult | null>(null);
  const [guideOpen, setGuideOpen] = useState(false);

  useEffect(() => {
    void useWordBookStore.getState().load();
  }, []);

  const filters = { search, category, difficulty, mark };
  const categories = useMemo(() => listCategories(words), [words]);
  const counts = useMemo(() => ledgerCounts(words, groups, pool), [words, groups, pool]);
  const countsByGroup = useMemo(() => groupCounts(words), [words]);
  const latest = useMemo(() => latestUpdate(words), [words]);
  const filtered = useMemo(
    () => filterWords(words, search, category, difficulty, mark),
    [words, search, category, difficulty, mark],
  );
  const shown = useMemo(
    () => shownWords(filtered, groups, pool, validOnly),
    [filtered, groups, pool, validOnly],
  );
  const view = ledgerView({ loading, words, filtered, shown, pool, validOnly });
  const now = Date.now();
  const badge = filterBadge(filters);
  const filterSet = anyFilterSet(filters);
  const label = poolLabel(pool);

  const clearFilters = () => {
    const store = useWordBookStore.getState();
    store.setSearch("");
    store.setCategory("");
    store.setDifficulty(null);
    store.setMark("");
  };

  const setSwitches = useCallback(
    async (ids: readonly string[], value: boolean) => {
      const store = useWordBookStore.getState();
      try {
        if (pool === "dictation") await store.setWordsDictationEnabled(ids, value);
        else await store.setWordsEnabled(ids, value);
      } catch (error) {
        notify(errorMessage(error, "勾选状态保存失败"), "error");
      }
    },
    [pool],
  );
  const toggleOne = useCallback(
    (word: Word, value: boolean) => void setSwitches([word.id], value),
    [setSwitches],
  );
  const setAll = (value: boolean) =>
    void setSwitches(
      shown.map((word) => word.id),
      value,
    );
  const edit = useCallback((word: Word) => setForm({ word }), []);

  const saveWord = async (input: WordInput, changed: WordPatch) => {
    const store = useWordBookStore.getState();
    const editing = form?.word ?? null;
    if (editing) {
      await store.update(editing.id, changed);
      notify("词条已更新", "success");
    } else {
      await store.create(input);
      notify("词条已加入词库", "success");
    }
    setForm(null);
  };

  const restoreSeed = async () => {
    try {
      const result = await useWordBookStore.getState().restoreSeed();
      notify(`初始词库已补入：新增 ${result.inserted} 个，已有 ${result.skipped} 个`, "success");
    } catch (error) {
      notify(errorMessage(error, "恢复初始词库失败"), "error");
    }
  };

  const runImport = async (file: File, groupName: string | null) => {
    const result = await useWordBookStore
      .getState()
      .importFile(file, groupName === null ? {} : { groupName });
    setImporting(null);
    setReport(result);
    const group = result.group ? `，已创建分组「${result.group.name}」` : "";
    notify(importSummary(result) + group, result.issues.length > 0 ? "info" : "success");
  };

  const exportBook = async () => {
    try {
      const path = await useWordBookStore.getState().exportFile();
      if (path !== null) notify(`已导出：${path}`, "success");
    } catch (error) {
      notify(errorMessage(error, "导出失败"), "error");
    }
  };

  const saveGroupWords = async (group: WordGroup, additions: string[], removals: string[]) => {
    const store = useWordBookStore.getState();
    if (additions.length > 0) await store.setWordsGroup(additions, group.id);
    if (removals.length > 0) await store.setWordsGroup(removals, null);
    setManaging(null);
    notify(groupUpdateMessage(group.name, additions.length, removals.length), "success");
  };

  const filterActions = filterSet ? (
    <Button variant="ghost" onClick={clearFilters}>
      清除筛选
    </Button>
  ) : null;

  let content;
  switch (view.kind) {
    case "loading":
      content = <LoadingState label="正在打开词库…" />;
      break;
    case "empty-book":
      content = (
        <EmptyState
          title="词库还是空的"
          description="添加第一个单词，或从 public/seed_words.json 恢复初始词库。"
        >
          <Button variant="primary" icon="plus" onClick={() => setForm({ word: null })}>
            新增单词
          </Button>
          <Button icon="refresh" onClick={() => void restoreSeed()}>
            恢复初始词库
          </Button>
        </EmptyState>
      );
      break;
    case "paused-by-group":
    case "none-checked":
      content = (
        <EmptyState
          title={view.kind === "paused-by-group" ? "勾选的词被分组暂停" : "没有勾选的词条"}
          description={
            view.kind === "paused-by-group"
              ? `当前筛选结果里勾选的单词所在分组已暂停，${label}不会出题。到分组栏重新启用分组，或切回全部词条调整勾选。`
              : `当前筛选结果里没有勾选${label}的单词。切回全部词条即可查看并勾选。`
          }
        >
          <Button onClick={() => setValidOnly(false)}>显示全部词条</Button>
          {filterActions}
        </EmptyState>
      );
      break;
    case "no-match":
      content = (
        <EmptyState title="没有匹配的词条" description="换一个关键词，或清除筛选条件。">
          <Button onClick={clearFilters}>清除筛选</Button>
        </EmptyState>
      );
      break;
    case "table":
      content = (
        <>
          <p className="ledger-meta">
            {ledgerMeta({
              shown: shown.length,
              effective: counts.effective,
              total: counts.total,
              pool,
              validOnly,
              latest,
            })}
          </p>
          <WordTable
            words={shown}
            groups={groups}
            now={now}
            pool={pool}
            onEdit={edit}
            onDelete={setDeleting}
            onToggle={toggleOne}
            onSetAll={setAll}
          />
        </>
      );
      break;
  }

  return (
    <section className="page page-enter words-page">
      <header className="page-head">
        <div>
          <p className="eyebrow">WORD LEDGER · 词汇账本</p>
          <h1>词库</h1>
          <p className="page-head__lead">{ledgerLead(counts, pool)}</p>
        </div>
        <div className="page-head__actions">
          <Button variant="primary" icon="plus" onClick={() => setForm({ word: null })}>
            新增单词
          </Button>
        </div>
      </header>

      <GroupBar
        groups={groups}
        counts={countsByGroup}
        onCreate={async (name) => {
          const group = await useWordBookStore.getState().createGroup(name);
          notify(`已创建分组「${group.name}」`, "success");
        }}
        onRename={async (id, name) => {
          await useWordBookStore.getState().renameGroup(id, name);
          notify("分组已重命名", "success");
        }}
        onDelete={async (id) => {
          await useWordBookStore.getState().deleteGroup(id);
          notify("分组已删除，组内词条与进度保留", "success");
        }}
        onToggle={(id, enabled) => useWordBookStore.getState().setGroupEnabled(id, enabled)}
        onManage={setManaging}
      />

      <div className="ledger-panel panel">
        <LedgerToolbar
          filters={filters}
          badge={badge}
          filterSet={filterSet}
          pool={pool}
          counts={counts}
          categories={categories}
          validOnly={validOnly}
          canExport={words.length > 0}
          onSearch={(value) => useWordBookStore.getState().setSearch(value)}
          onPool={(value) => useWordBookStore.getState().setPool(value)}
          onValidOnly={setValidOnly}
          onCategory={(value) => useWordBookStore.getState().setCategory(value)}
          onDifficulty={(value) => useWordBookStore.getState().setDifficulty(value)}
          onMark={(value) => useWordBookStore.getState().setMark(value)}
          onClearFilters={clearFilters}
          onVocabPacks={() => uiStore.getState().requestVocabPack()}
          onImportFile={setImporting}
          onGuide={() => setGuideOpen(true)}
          onExport={() => void exportBook()}
        />
        <InlineError message={loadError} />
        {content}
      </div>

      {form ? (
        <WordForm
          key={form.word?.id ?? "new"}
          word={form.word}
          categories={categories}
          groups={groups}
          defaultCategory={defaultCategory}
          onCancel={() => setForm(null)}
          onSubmit={saveWord}
        />
      ) : null}
      {deleting ? <DeleteWordDialog word={deleting} onClose={() => setDeleting(null)} /> : null}
      {managing ? (
        <GroupManager
          group={managing}
          groups={groups}
          words={words}
          onClose={() => setManaging(null)}
          onSave={(additions, removals) => saveGroupWords(managing, additions, removals)}
        />
      ) : null}
      {importing ? (
        <ImportOptionsDialog
          file={importing}
          onClose={() => setImporting(null)}
          onImport={(groupName) => runImport(importing, groupName)}
        />
      ) : null}
      {report ? <ImportReport result={report} onClose={() => setReport(null)} /> : null}
      {guideOpen ? <ImportGuideDialog onClose={() => setGuideOpen(false)} /> : null}
      <VocabPackHost />
    </section>
  );
}
