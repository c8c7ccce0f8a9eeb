// The dialog that moves words into and out of one group: a checked word belongs to the group
// when saved, also one that belonged to another group until then.

import { useMemo, useRef, useState } from "react";
import { Button, Icon, InlineError, Modal } from "../../shared/kit";
import type { Word, WordGroup } from "../../shared/records";
import { filterWords } from "../wordbook-store";
import { rowMarker, useVisibleRows } from "../visible-rows";
import { groupChanges, groupSelectionSummary, sortByWord } from "./group-edits";
import { errorMessage } from "../../shared/lib/error-message";

export interface GroupManagerProps {
  group: WordGroup;
  groups: readonly WordGroup[];
  words: readonly Word[];
  onClose: () => void;
  onSave: (additions: string[], removals: string[]) => Promise<void>;
}

export function GroupManager({ group, groups, words, onClose, onSave }: GroupManagerProps) {
  const [selection, setSelection] = useState<ReadonlySet<string>>(
    () => new Set(words.filter((word) => word.groupId === group.id).map((word) => word.id)),
  );
  const [search, setSearch] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const sorted = useMemo(() => sortByWord(words), [words]);
  const listed = useMemo(() => filterWords(sorted, search, "", null), [sorted, search]);
  const groupNames = useMemo(() => new Map(groups.map((g) => [g.id, g.name])), [groups]);
  const changes = useMemo(
    () => groupChanges(words, group.id, selection),
    [words, group.id, selection],
  );
  const unchanged = changes.additions.length === 0 && changes.removals.length === 0;

  const scrollerRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const rows = useVisibleRows(listed.length, listRef, {
    scroller: scrollerRef,
    estimate: 58,
    overscan: 12,
  });

  const select = (ids: readonly string[], selected: boolean) =>
    setSelection((current) => {
      const next = new Set(current);
      for (const id of ids) {
        if (selected) next.add(id);
        else next.delete(id);
      }
      return next;
    });
  /** Selects or clears every word the search lists. */
  const selectListed = (selected: boolean) =>
    select(
      listed.map((word) => word.id),
      selected,
    );

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await onSave(changes.additions, changes.removals);
    } catch (failure) {
      setError(errorMessage(failure, "分组保存失败"));
      setSaving(false);
    }
  };

  const close = () => {
    if (!saving) onClose();
  };

  return (
    <Modal
      open
      wide
      title="管理分组单词"
      subtitle={`「${group.name}」· 勾选即加入，取消勾选即移出；只改变分组，学习进度保持不变。`}
      onClose={close}
      footer={
        <div className="group-manager__foot">
          <span className="group-manager__summary">
            {groupSelectionSummary(selection.size, changes)}
          </span>
          <div className="group-manager__actions">
            <Button variant="ghost" onClick={close} disabled={saving}>
              取消
            </Button>
            <Button variant="primary" onClick={() => void save()} disabled={unchanged || saving}>
              {saving ? "正在保存…" : "保存分组"}
            </Button>
          </div>
        </div>
      }
    >
      <div className="group-manager">
        <div className="group-manager__toolbar">
          <div className="search-box group-manager__search">
            <Icon name="search" size={15} />
            <input
              className="input"
              data-autofocus
              placeholder="搜索单词、释义、标签…"
              aria-label="搜索分组单词"
              value={search}
              onChange={(event) => setSearch(event.target.value)}
            />
            {search !== "" ? (
              <button
                type="button"
                className="search-box__clear"
                aria-label="清除分组搜索"
                onClick={() => setSearch("")}
              >
                <Icon name="x" size={14} />
              </button>
            ) : null}
          </div>
          <Button size="sm" disabled={listed.length === 0} onClick={() => selectListed(true)}>
            全选当前
          </Button>
          <Button size="sm" disabled={listed.length === 0} onClick={() => selectListed(false)}>
            清空当前
          </Button>
        </div>
        <div className="group-manager__list" ref={scrollerRef}>
          {listed.length === 0 ? (
            <p className="group-manager__empty">
              {words.length === 0
                ? "词库还是空的，请先新增单词。"
                : "没有匹配的单词，换个关键词试试。"}
            </p>
          ) : (
            <ul ref={listRef}>
              {rows.before > 0 ? <li aria-hidden="true" style={{ height: rows.before }} /> : null}
              {listed.slice(rows.start, rows.end).map((word) => {
                const checked = selection.has(word.id);
                const otherGroup =
                  word.groupId && word.groupId !== group.id ? groupNames.get(word.groupId) : null;
                return (
                  <li
                    key={word.id}
                    className={checked ? "group-word is-checked" : "group-word"}
                    {...rowMarker}
                  >
                    <label>
                      <input
                        type="checkbox"
                        checked={checked}
                        aria-label={`分组词条 ${word.word}`}
                        onChange={(event) => select([word.id], event.target.checked)}
                      />
                      <span className="group-word__main">
                        <span className="group-word__head">
                          <span className="group-word__word">{word.word}</span>
                          <span className="tag tag--quiet">{word.category}</span>
                          {otherGroup ? (
                            <span className="tag tag--group">
                              <Icon name="folder" size={12} />
                              {otherGroup}
                            </span>
                          ) : null}
                          {word.enabled ? null : <span className="tag">已暂停</span>}
                        </span>
                        <span className="group-word__meaning">{word.meanings.join("；")}</span>
                      </span>
                    </label>
                  </li>
                );
              })}
              {rows.after > 0 ? <li aria-hidden="true" style={{ height: rows.after }} /> : null}
            </ul>
          )}
        </div>
        <p className="group-manager__note">
          一个单词只能属于一个分组；勾选其他分组的单词会把它移入「{group.name}」。
        </p>
        <InlineError message={error} />
      </div>
    </Modal>
  );
}
