// The word-pack dialog: the three built-in packs as cards, each imported in the grouping the
// learner picks, with the outcome on its card and an undo of the import made in this dialog.
// The outcomes live only while the dialog is open.

import { useCallback, useEffect, useState } from "react";
import { Button, InlineError, LoadingState, Modal } from "../shared/kit";
import { uiStore } from "../shared/ui-store";
import { useWordBookStore } from "./wordbook-store";
import {
  forgetPrefetchedPacks,
  loadPackManifest,
  prefetchPack,
  type PackGroupMode,
  type PackImportResult,
  type PackManifest,
  type VocabPack,
} from "./packs";

export interface VocabPackDialogProps {
  open: boolean;
  onClose: () => void;
}

const grouped = (n: number) => n.toLocaleString("zh-CN");
const errorText = (error: unknown, fallback: string) =>
  error instanceof Error ? error.message : fallback;

type Busy = { packId: string; kind: "import" | "undo" } | null;

interface PackCardState {
  result?: PackImportResult;
  choosing?: PackGroupMode;
  confirmingUndo?: boolean;
  importError?: string;
  undoError?: string;
}

/** The outcome line of a card, after an import. */
function ResultLine({ result }: { result: PackImportResult }) {
  const invalid = result.issues.length > 0 ? `，无效 ${grouped(result.issues.length)} 个` : "";
  if (result.inserted === 0) {
    return (
      <p className="vocab-pack__result">
        没有新增：已存在的 {grouped(result.skipped)} 个词已跳过{invalid}
      </p>
    );
  }
  const skipped = result.skipped > 0 ? `，跳过 ${grouped(result.skipped)} 个` : "";
  const groups = result.groups.length > 1 ? `，分为 ${result.groups.length} 个分组` : "";
  return (
    <p className="vocab-pack__result">
      新增 <strong>{grouped(result.inserted)}</strong> 个{skipped}
      {groups}
      {invalid}
    </p>
  );
}

function importNotice(pack: VocabPack, result: PackImportResult): [string, "success" | "info"] {
  if (result.inserted === 0) {
    return [`「${pack.name}」没有新增词条（已有 ${grouped(result.skipped)} 个）`, "info"];
  }
  const groups = result.groups.length > 1 ? `，分成 ${result.groups.length} 个分组` : "";
  return [`「${pack.name}」已导入：新增 ${grouped(result.inserted)} 个词${groups}`, "success"];
}

const groupModes: readonly {
  mode: PackGroupMode;
  title: string;
  desc: (name: string) => string;
}[] = [
  {
    mode: "single",
    title: "只建一个分组",
    desc: (name) => `全部词条放进「${name}」，和以前一样`,
  },
  {
    mode: "initial",
    title: "按首字母分组",
    desc: (name) => `建立「${name} · A」到「· Z」等分组，方便按字母翻词库`,
  },
];

function PackCard({
  pack,
  state,
  busy,
  anyBusy,
  update,
  runImport,
  runUndo,
}: {
  pack: VocabPack;
  state: PackCardState;
  busy: Busy;
  anyBusy: boolean;
  update: (change: Partial<PackCardState>) => void;
  runImport: (mode: PackGroupMode) => void;
  runUndo: () => void;
}) {
  const { result } = state;
  const importing = busy?.packId === pack.id && busy.kind === "import";
  const undoing = busy?.packId === pack.id && busy.kind === "undo";
  const added = result !== undefined && result.insertedWordIds.length > 0;
  const madeGroup = result?.groups.some(({ created }) => created) ?? false;

  let mainLabel = "导入本包";
  if (importing) mainLabel = "正在导入…";
  else if (added) mainLabel = "已导入";
  else if (result) mainLabel = "再次检查";

  return (
    <article className="vocab-pack" aria-label={pack.name}>
      <div className="vocab-pack__head">
        <h3 className="vocab-pack__title">
          {pack.name} <span className="vocab-pack__badge">{pack.shortName}</span>
        </h3>
        <span className="vocab-pack__count">{grouped(pack.count)} 词</span>
      </div>
      <p className="vocab-pack__description">{pack.description}</p>
      <p className="vocab-pack__meta">
        <span>难度 {pack.difficulty}</span>
        <span>{pack.tags.join(" · ")}</span>
        <span>导入时可选分组方式</span>
      </p>
      {result ? <ResultLine result={result} /> : null}
      <div className="vocab-pack__actions">
        <Button
          variant={added && !importing ? "secondary" : "primary"}
          size="sm"
          disabled={anyBusy || added || state.choosing !== undefined}
          onClick={() => {
            // The pack is read while the learner picks the grouping.
            prefetchPack(pack);
            update({ choosing: "single", confirmingUndo: false, importError: undefined });
          }}
        >
          {mainLabel}
        </Button>
        {added && !state.confirmingUndo ? (
          <button
            type="button"
            className="text-link"
            disabled={anyBusy}
            onClick={() => update({ confirmingUndo: true, undoError: undefined })}
          >
            撤销本次导入
          </button>
        ) : null}
      </div>

      {state.choosing !== undefined ? (
        <div className="vocab-pack__confirm">
          <p>导入后如何建立分组？</p>
          <div className="vocab-group-modes" role="radiogroup" aria-label="导入后如何建立分组？">
            {groupModes.map(({ mode, title, desc }) => (
              <label
                key={mode}
                className={`vocab-group-mode${state.choosing === mode ? " is-active" : ""}`}
              >
                <input
                  type="radio"
                  name={`vocab-mode-${pack.id}`}
                  value={mode}
                  checked={state.choosing === mode}
                  disabled={anyBusy}
                  onChange={() => update({ choosing: mode })}
                />
                <span className="vocab-group-mode__body">
                  <span className="vocab-group-mode__title">{title}</span>
                  <span className="vocab-group-mode__desc">{desc(pack.name)}</span>
                </span>
              </label>
            ))}
          </div>
          <InlineError message={state.importError} />
          <div className="vocab-pack__actions">
            <Button
              variant="primary"
              size="sm"
              disabled={anyBusy}
              onClick={() => runImport(state.choosing ?? "single")}
            >
              {importing ? "正在导入…" : "确认导入"}
            </Button>
            <Button
              variant="ghost"
              size="sm"
              disabled={anyBusy}
              onClick={() => update({ choosing: undefined, importError: undefined })}
            >
              取消
            </Button>
          </div>
        </div>
      ) : null}

      {added && state.confirmingUndo ? (
        <div className="vocab-pack__confirm">
          <p>
            确认撤销会删除本次导入新增的 {grouped(result.insertedWordIds.length)}{" "}
            个词，相关复习记录一并删除； 导入后手动编辑过的词也会被删除。
            {madeGroup ? " 本次新建的分组若已空也会一并删除。" : null}
          </p>
          <InlineError message={state.undoError} />
          <div className="vocab-pack__actions">
            <Button variant="danger" size="sm" disabled={anyBusy} onClick={runUndo}>
              {undoing ? "正在撤销…" : "确认撤销"}
            </Button>
            <Button
              variant="ghost"
              size="sm"
              disabled={anyBusy}
              onClick={() => update({ confirmingUndo: false, undoError: undefined })}
            >
              取消
            </Button>
          </div>
        </div>
      ) : null}
    </article>
  );
}

function PackList({ busy, setBusy }: { busy: Busy; setBusy: (busy: Busy) => void }) {
  const [manifest, setManifest] = useState<PackManifest | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [cards, setCards] = useState<Record<string, PackCardState>>({});

  const readManifest = useCallback(async (live: () => boolean = () => true) => {
    setLoadError(null);
    setManifest(null);
    try {
      const read = await loadPackManifest();
      if (live()) setManifest(read);
    } catch (error) {
      if (live()) setLoadError(errorText(error, "词包清单读取失败"));
    }
  }, []);

  useEffect(() => {
    let live = true;
    void readManifest(() => live);
    return () => {
      live = false;
      forgetPrefetchedPacks();
    };
  }, [readManifest]);

  const update = (packId: string, change: Partial<PackCardState>) =>
    setCards((current) => ({ ...current, [packId]: { ...current[packId], ...change } }));

  const runImport = async (pack: VocabPack, groupMode: PackGroupMode) => {
    if (busy) return;
    setBusy({ packId: pack.id, kind: "import" });
    update(pack.id, { importError: undefined });
    try {
      const result = await useWordBookStore.getState().importVocabPack(pack, { groupMode });
      update(pack.id, { result, choosing: undefined, confirmingUndo: false });
      const [message, tone] = importNotice(pack, result);
      uiStore.getState().pushToast(message, tone);
    } catch (error) {
      update(pack.id, { importError: errorText(error, "词包导入失败") });
    } finally {
      setBusy(null);
    }
  };

  const runUndo = async (pack: VocabPack) => {
    const result = cards[pack.id]?.result;
    if (busy || !result) return;
    setBusy({ packId: pack.id, kind: "undo" });
    try {
      await useWordBookStore.getState().undoVocabImport(result);
      update(pack.id, { result: undefined, confirmingUndo: false, undoError: undefined });
      uiStore.getState().pushToast(`已撤销「${pack.name}」本次导入`, "success");
    } catch (error) {
      update(pack.id, { undoError: errorText(error, "撤销失败") });
    } finally {
      setBusy(null);
    }
  };

  if (loadError !== null) {
    return (
      <div className="vocab-packs__error" role="alert">
        <p>{loadError}</p>
        <Button size="sm" icon="refresh" onClick={() => void readManifest()}>
          重新读取
        </Button>
      </div>
    );
  }
  if (!manifest) return <LoadingState label="正在读取词包清单…" />;

  return (
    <>
      {manifest.packs.map((pack) => (
        <PackCard
          key={pack.id}
          pack={pack}
          state={cards[pack.id] ?? {}}
          busy={busy}
          anyBusy={busy !== null}
          update={(change) => update(pack.id, change)}
          runImport={(mode) => void runImport(pack, mode)}
          runUndo={() => void runUndo(pack)}
        />
      ))}
      <p className="vocab-packs__footnote">
        词包数据来自 {manifest.source.name}（{manifest.source.license} License），仅包含英文词条、
        中文释义与音标；导入不会修改同名单词已有的释义、标记或复习进度。
      </p>
    </>
  );
}

export function VocabPackDialog({ open, onClose }: VocabPackDialogProps) {
  const [busy, setBusy] = useState<Busy>(null);
  const close = () => {
    if (busy === null) onClose();
  };
  return (
    <Modal
      open={open}
      wide
      title="一键导入词包"
      subtitle="三个词包按增量划分、互不重复；每次只导入你点选的那一包，已有词条与学习进度不会被覆盖。"
      onClose={close}
      footer={
        <Button variant="primary" disabled={busy !== null} onClick={close}>
          完成
        </Button>
      }
    >
      <div className="vocab-packs">
        <p className="vocab-packs__note">
          建议按「高考 → 四级新增 → 六级新增」顺序导入，也可以只导入其中任意一包。
          导入时可选择整包建一个分组，或按首字母细分，之后可在词库分组栏整体暂停或启用。
          浏览器预览版受本地存储容量限制，通常只能容纳一个词包；桌面版可导入全部三包。
        </p>
        {open ? <PackList busy={busy} setBusy={setBusy} /> : null}
      </div>
    </Modal>
  );
}
