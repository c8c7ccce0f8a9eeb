// The card reader at "/learn": leaf through the study scope's full word cards, read-only. The
// side panels edit the scope by whole groups (with a short undo), switch the reader's speech,
// and list the keys. The last card shown is remembered across starts.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router-dom";
import { Button, EmptyState, LoadingState, Toggle } from "../shared/kit";
import { uiStore } from "../shared/ui-store";
import type { Word } from "../shared/records";
import { useWordBookStore } from "../wordbook/wordbook-store";
import { useSpeechAvailable } from "../word-kit/display";
import { useSettingsStore } from "../settings/settings-store";
import { effectPlayer } from "../sound/effect-player";
import { positionLabel, readerKeyAction, resolvePosition, stepIndex, studyDeck } from "./reader";
import { readRememberedCard, rememberCard } from "./reader-position";
import type { TurnDirection } from "./reader";
import { ScopeChip } from "./ScopeChip";
import { StudyScopeModal } from "./StudyScopeModal";
import { WordCard } from "./WordCard";

/** How long a scope change can be taken back. */
export const scopeUndoMs = 5000;

interface PendingUndo {
  label: string;
  scopeIds: string[];
  previousSelectedIds: string[];
}

const errorText = (error: unknown, fallback: string) =>
  error instanceof Error ? error.message : fallback;

function notifyError(error: unknown, fallback: string) {
  uiStore.getState().pushToast(errorText(error, fallback), "error");
}

/** The scope's side panel state and actions: group changes and their undo. */
function useScopeEditing() {
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const [pending, setPending] = useState<PendingUndo | null>(null);

  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(() => setPending(null), scopeUndoMs);
    return () => clearTimeout(timer);
  }, [pending]);

  const whileSaving = async (action: () => Promise<void>) => {
    savingRef.current = true;
    setSaving(true);
    try {
      await action();
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const setScope = useCallback(async (ids: string[], enable: boolean, label: string) => {
    if (savingRef.current) return;
    const inScope = new Set(
      useWordBookStore
        .getState()
        .words.filter((word) => word.studyEnabled)
        .map((word) => word.id),
    );
    const previousSelectedIds = ids.filter((id) => inScope.has(id));
    const real = enable ? previousSelectedIds.length < ids.length : previousSelectedIds.length > 0;
    setPending(null);
    await whileSaving(async () => {
      try {
        await useWordBookStore.getState().setWordsStudyEnabled(ids, enable);
        if (real) setPending({ label, scopeIds: ids, previousSelectedIds });
      } catch (error) {
        notifyError(error, "学习范围保存失败");
      }
    });
  }, []);

  const undoScope = useCallback(async () => {
    if (!pending || savingRef.current) return;
    const before = new Set(pending.previousSelectedIds);
    await whileSaving(async () => {
      try {
        await useWordBookStore.getState().applyStudySelection(
          pending.previousSelectedIds,
          pending.scopeIds.filter((id) => !before.has(id)),
        );
        setPending(null);
        uiStore.getState().pushToast("已撤销学习范围改动", "success");
      } catch (error) {
        notifyError(error, "撤销失败");
      }
    });
  }, [pending]);

  return { saving, pending, setScope, undoScope };
}

function ScopePanel({
  words,
  deck,
  openModal,
  scope,
}: {
  words: readonly Word[];
  deck: readonly Word[];
  openModal: () => void;
  scope: ReturnType<typeof useScopeEditing>;
}) {
  const groups = useWordBookStore((state) => state.groups);
  const ungrouped = words.filter((word) => !word.groupId);
  const chip = (key: string, label: string, members: readonly Word[]) => {
    const ids = members.map((word) => word.id);
    const selected = members.filter((word) => word.studyEnabled).length;
    return (
      <ScopeChip
        key={key}
        label={label}
        selected={selected}
        total={ids.length}
        disabled={scope.saving}
        toggle={() => {
          if (ids.length > 0) void scope.setScope(ids, selected < ids.length, label);
        }}
      />
    );
  };
  const share = words.length > 0 ? (deck.length / words.length) * 100 : 0;

  return (
    <section className="panel reader-scope-panel">
      <div className="reader-scope__head">
        <div>
          <p className="eyebrow">STUDY SCOPE</p>
          <h3>学习范围</h3>
        </div>
        <span className="panel__count">
          {deck.length} / {words.length}
        </span>
      </div>
      <div className="reader-scope__bar" aria-hidden="true">
        <span style={{ width: `${share}%` }} />
      </div>
      <Button
        size="sm"
        icon="cards"
        disabled={words.length === 0 || scope.saving}
        onClick={openModal}
      >
        选择词条或分组
      </Button>
      <div className="reader-group-list">
        {chip("all", "全部词条", words)}
        {groups.map((group) =>
          chip(
            group.id,
            group.name,
            words.filter((word) => word.groupId === group.id),
          ),
        )}
        {groups.length > 0 && ungrouped.length > 0 ? chip("none", "未分组", ungrouped) : null}
      </div>
      {scope.saving ? (
        <p className="scope-undo scope-undo--busy" role="status">
          正在保存学习范围…
        </p>
      ) : scope.pending ? (
        <p className="scope-undo" role="status">
          <span>已更新「{scope.pending.label}」</span>
          <button type="button" className="text-link" onClick={() => void scope.undoScope()}>
            撤销
          </button>
          <span className="scope-undo__hint">5 秒内有效</span>
        </p>
      ) : null}
      <p className="reader-scope__note">
        学习范围与练习勾选互不影响；这里的改动不会暂停分组，也不会写入复习记录。
      </p>
    </section>
  );
}

function AudioPanel() {
  const settings = useSettingsStore((state) => state.settings);
  const speechAvailable = useSpeechAvailable();
  const usable = settings.pronunciationEnabled && speechAvailable;
  const change = (patch: Parameters<ReturnType<typeof useSettingsStore.getState>["update"]>[0]) =>
    useSettingsStore
      .getState()
      .update(patch)
      .catch((error: unknown) => notifyError(error, "设置保存失败"));
  return (
    <section className="panel learn-audio-panel">
      <p className="eyebrow">AUDIO · 朗读</p>
      <h3 className="learn-audio-panel__title">翻卡声音</h3>
      <Toggle
        label="翻卡自动朗读"
        checked={settings.learnAutoSpeak}
        disabled={!usable}
        description={
          usable
            ? "每翻到一张词卡，自动读一遍单词。"
            : "需要系统英文语音，并在设置中开启「单词朗读」。"
        }
        onChange={(learnAutoSpeak) => void change({ learnAutoSpeak })}
      />
      <Toggle
        label="只听模式"
        checked={settings.learnListenOnly}
        description="隐藏释义、例句与学习数据，只留单词和朗读；卡片上可随时展开完整内容。"
        onChange={(learnListenOnly) => void change({ learnListenOnly })}
      />
      <p className="learn-audio-panel__note">
        只听模式会自动朗读；语速、口音与总开关在设置页调整。
      </p>
    </section>
  );
}

const keyRows = [
  ["←", "上一张词卡"],
  ["→", "下一张词卡"],
  ["Space", "下一张词卡"],
  ["PgUp", "上一张"],
  ["PgDn", "下一张"],
] as const;

function KeysPanel() {
  return (
    <section className="panel shortcut-panel">
      <p className="eyebrow">KEYS</p>
      <dl>
        {keyRows.map(([key, action]) => (
          <div key={key}>
            <dt>
              <kbd>{key}</kbd>
            </dt>
            <dd>{action}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

export function LearnPage() {
  const navigate = useNavigate();
  const words = useWordBookStore((state) => state.words);
  const groups = useWordBookStore((state) => state.groups);
  const loading = useWordBookStore((state) => state.loading);
  const settings = useSettingsStore((state) => state.settings);
  const deck = useMemo(() => studyDeck(words), [words]);

  const [ready, setReady] = useState(false);
  const [position, setPosition] = useState<string | null>(null);
  const [turn, setTurn] = useState<{ direction: TurnDirection; count: number }>({
    direction: "next",
    count: 0,
  });
  const [modalOpen, setModalOpen] = useState(false);
  const remembered = useRef<string | null>(null);
  const scope = useScopeEditing();

  // Load the book and read the remembered card; the position is decided once both are known.
  useEffect(() => {
    let live = true;
    void Promise.all([useWordBookStore.getState().load(), readRememberedCard()]).then(([, id]) => {
      if (!live) return;
      remembered.current = id;
      setReady(true);
    });
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!ready) return;
    const next = resolvePosition(deck, position, remembered.current);
    if (deck.length > 0) remembered.current = null;
    if (next !== position) setPosition(next);
  }, [ready, deck, position]);

  useEffect(() => {
    if (ready && position !== null) void rememberCard(position);
  }, [ready, position]);

  const index = position === null ? -1 : deck.findIndex((word) => word.id === position);
  const deckRef = useRef(deck);
  const indexRef = useRef(index);
  deckRef.current = deck;
  indexRef.current = index;

  const turnCard = useCallback((direction: TurnDirection) => {
    const current = deckRef.current;
    if (current.length === 0) return;
    const landed = stepIndex(indexRef.current, current.length, direction);
    setTurn((previous) => ({ direction, count: previous.count + 1 }));
    setPosition(current[landed]!.id);
    void effectPlayer.playPageTurn(direction === "previous");
  }, []);

  useEffect(() => {
    if (modalOpen) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const direction = readerKeyAction(event);
      if (!direction) return;
      event.preventDefault();
      turnCard(direction);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [modalOpen, turnCard]);

  const current = index >= 0 ? deck[index]! : null;
  const currentGroup = current?.groupId
    ? (groups.find((group) => group.id === current.groupId) ?? null)
    : null;
  const autoSpeak =
    settings.pronunciationEnabled && (settings.learnAutoSpeak || settings.learnListenOnly);

  let main;
  if ((loading || !ready) && words.length === 0) {
    main = <LoadingState label="正在取出词卡…" />;
  } else if (words.length === 0) {
    main = (
      <EmptyState
        icon="cards"
        title="词库还是空的"
        description="先添加单词，或到设置中恢复初始词库，词卡才会出现在这里。"
      >
        <Button variant="primary" onClick={() => navigate("/words")}>
          添加单词
        </Button>
        <Button onClick={() => navigate("/settings")}>恢复初始词库</Button>
      </EmptyState>
    );
  } else if (deck.length === 0) {
    main = (
      <EmptyState
        icon="cards"
        title="学习范围还是空的"
        description="学习范围独立于练习勾选。挑选几个单词或直接选一个分组，就能开始翻卡。"
      >
        <Button variant="primary" onClick={() => setModalOpen(true)}>
          选择学习范围
        </Button>
        <Button
          disabled={scope.saving}
          onClick={() =>
            void scope.setScope(
              words.map((word) => word.id),
              true,
              "全部词条",
            )
          }
        >
          选中全部词条
        </Button>
      </EmptyState>
    );
  } else if (!current) {
    main = <LoadingState label="正在翻到这一张…" />;
  } else {
    const progress = ((index + 1) / deck.length) * 100;
    main = (
      <>
        <div className="reader-toolbar">
          <nav className="reader-nav" aria-label="翻卡">
            <Button
              icon="arrow-left"
              aria-label="上一张词卡"
              title="上一张（← / PageUp）"
              onClick={() => turnCard("previous")}
            >
              上一张
            </Button>
            <div className="reader-position">
              <span className="reader-position__count">{positionLabel(index, deck.length)}</span>
              <span className="reader-position__track" aria-hidden="true">
                <span style={{ width: `${progress}%` }} />
              </span>
            </div>
            <Button
              icon="arrow-right"
              aria-label="下一张词卡"
              title="下一张（→ / Space / PageDown）"
              onClick={() => turnCard("next")}
            >
              下一张
            </Button>
          </nav>
        </div>
        <div className="reader-stage">
          <WordCard
            key={`${current.id}:${turn.count}`}
            word={current}
            group={currentGroup}
            direction={turn.direction}
            autoSpeak={autoSpeak}
            listenOnly={settings.learnListenOnly}
          />
        </div>
        <div className="reader-actions">
          <Button icon="arrow-left" onClick={() => turnCard("previous")}>
            上一张
          </Button>
          <span className="reader-actions__hint">
            <kbd>←</kbd> <kbd>→</kbd> 翻动 · <kbd>Space</kbd> 下一张
          </span>
          <Button icon="arrow-right" onClick={() => turnCard("next")}>
            下一张
          </Button>
        </div>
      </>
    );
  }

  return (
    <div className="page page-enter learn-page">
      <header className="page-head">
        <div>
          <p className="eyebrow">CARD READER · 翻卡学习</p>
          <h1>学习模式</h1>
          <p className="page-head__lead">
            按自己的节奏翻看完整词卡。翻卡只读，不会改变权重、复习计划或答题统计。
          </p>
        </div>
        <div className="page-head__actions">
          <Button disabled={words.length === 0} onClick={() => setModalOpen(true)}>
            选择学习范围
          </Button>
          <Button variant="primary" onClick={() => navigate("/study")}>
            去练习
          </Button>
        </div>
      </header>
      <div className="learn-layout">
        <div className="learn-main">{main}</div>
        <aside className="learn-aside">
          <ScopePanel
            words={words}
            deck={deck}
            scope={scope}
            openModal={() => setModalOpen(true)}
          />
          <AudioPanel />
          <KeysPanel />
        </aside>
      </div>
      {modalOpen ? (
        <StudyScopeModal words={words} groups={groups} close={() => setModalOpen(false)} />
      ) : null}
    </div>
  );
}
