// The study scope dialog: choose single words (or whole groups) for the card reader. Edits
// change only the dialog's selection; saving sends the real changes in one call.

import { useMemo, useState } from "react";
import { Button, Icon, InlineError, Modal } from "../shared/kit";
import type { Word, WordGroup } from "../shared/records";
import { useWordBookStore } from "../wordbook/wordbook-store";
import { ScopeChip } from "./ScopeChip";

export interface StudyScopeModalProps {
  words: readonly Word[];
  groups: readonly WordGroup[];
  close: () => void;
}

function matches(word: Word, needle: string): boolean {
  if (needle === "") return true;
  const has = (text: string) => text.toLowerCase().includes(needle);
  return has(word.word) || word.meanings.some(has) || has(word.category) || word.tags.some(has);
}

export function StudyScopeModal({ words, groups, close }: StudyScopeModalProps) {
  const [selected, setSelected] = useState(
    () => new Set(words.filter((word) => word.studyEnabled).map((word) => word.id)),
  );
  const [search, setSearch] = useState("");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const groupNames = useMemo(() => new Map(groups.map((g) => [g.id, g.name])), [groups]);
  const needle = search.trim().toLowerCase();
  const listed = useMemo(() => words.filter((word) => matches(word, needle)), [words, needle]);
  const ungrouped = useMemo(() => words.filter((word) => !word.groupId), [words]);
  const allSelected = words.length > 0 && words.every((word) => selected.has(word.id));

  const edit = (change: (next: Set<string>) => void) => {
    if (saving) return;
    setSelected((current) => {
      const next = new Set(current);
      change(next);
      return next;
    });
  };
  const selectAll = (value: boolean) =>
    edit((next) => {
      for (const word of words) {
        if (value) next.add(word.id);
        else next.delete(word.id);
      }
    });
  const toggleSet = (ids: readonly string[]) =>
    edit((next) => {
      const all = ids.every((id) => next.has(id));
      for (const id of ids) {
        if (all) next.delete(id);
        else next.add(id);
      }
    });
  const chipFor = (key: string, label: string, members: readonly Word[]) => {
    const ids = members.map((word) => word.id);
    return (
      <ScopeChip
        key={key}
        label={label}
        selected={ids.filter((id) => selected.has(id)).length}
        total={ids.length}
        disabled={saving}
        toggle={() => toggleSet(ids)}
      />
    );
  };

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const enable = words.filter((word) => selected.has(word.id)).map((word) => word.id);
      const disable = words.filter((word) => !selected.has(word.id)).map((word) => word.id);
      await useWordBookStore.getState().applyStudySelection(enable, disable);
      setSaving(false);
      close();
    } catch (failure) {
      setSaving(false);
      setError(failure instanceof Error ? failure.message : "学习范围保存失败");
    }
  };

  return (
    <Modal
      open
      wide
      title="选择学习范围"
      subtitle="学习范围独立于练习勾选。翻卡不会写入复习记录，也不会改变权重。"
      onClose={() => {
        if (!saving) close();
      }}
      footer={
        <div className="scope-modal__foot">
          <span className="scope-modal__foot-count">
            已选 {selected.size} / {words.length} 个词条
          </span>
          <Button variant="ghost" disabled={saving} onClick={close}>
            取消
          </Button>
          <Button
            variant="primary"
            disabled={saving || words.length === 0}
            onClick={() => void save()}
          >
            {saving ? "正在保存…" : "保存选择"}
          </Button>
        </div>
      }
    >
      <div className="scope-modal">
        <div className="scope-summary">
          <p className="eyebrow">CARD DECK</p>
          <p className="scope-summary__line">
            <strong>{selected.size}</strong> 个词条会出现在翻卡中
            <button
              type="button"
              className="text-link"
              disabled={saving}
              onClick={() => selectAll(!allSelected)}
            >
              {allSelected ? "全部取消" : "全部选中"}
            </button>
          </p>
        </div>

        <div className="scope-groups" role="group" aria-label="按分组选择学习范围">
          {chipFor("all", "全部词条", words)}
          {groups.map((group) =>
            chipFor(
              group.id,
              group.name,
              words.filter((word) => word.groupId === group.id),
            ),
          )}
          {groups.length > 0 && ungrouped.length > 0 ? chipFor("none", "未分组", ungrouped) : null}
        </div>

        <label className="search-box scope-search">
          <Icon name="search" size={15} />
          <input
            className="input"
            type="search"
            data-autofocus
            placeholder="搜索单词、释义、分类或标签…"
            aria-label="搜索词条"
            value={search}
            disabled={saving}
            onChange={(event) => setSearch(event.target.value)}
          />
        </label>
        <div className="scope-list-head">
          <span>
            显示 {listed.length} / {words.length} 个词条
          </span>
          <span>点击分组可整组选中或取消</span>
        </div>

        <ul className="scope-words" aria-label="单词学习范围">
          {listed.length === 0 ? (
            <li className="scope-words__empty">没有匹配的词条，换个关键词试试。</li>
          ) : (
            listed.map((word) => {
              const checked = selected.has(word.id);
              return (
                <li key={word.id}>
                  <label className={`scope-word${checked ? " is-selected" : ""}`}>
                    <input
                      type="checkbox"
                      checked={checked}
                      disabled={saving}
                      onChange={() => toggleSet([word.id])}
                    />
                    <span className="scope-word__copy">
                      <span className="scope-word__line">
                        <strong>{word.word}</strong>
                        {word.phonetic ? <span>{word.phonetic}</span> : null}
                      </span>
                      <span className="scope-word__meaning">{word.meanings.join("；")}</span>
                      <span className="scope-word__meta">
                        {(word.groupId && groupNames.get(word.groupId)) || "未分组"}
                        {word.category ? (
                          <span className="scope-word__category">{word.category}</span>
                        ) : null}
                      </span>
                    </span>
                  </label>
                </li>
              );
            })
          )}
        </ul>

        <p className="scope-note">
          取消选中只会把单词移出翻卡队列，不会暂停练习，也不会重置学习进度。
        </p>
        <InlineError message={error} />
      </div>
    </Modal>
  );
}
