// The word table: for the pool shown, each word's switch, learning state and next review, with
// its row actions. Only the rows in view are drawn, so a book of thousands of words stays quick.

import { memo, useEffect, useMemo, useRef } from "react";
import { Icon, type IconName } from "../../shared/kit";
import type { Word, WordGroup, WordMark } from "../../shared/records";
import {
  formatDateTime,
  formatNextReview,
  formatWeight,
  percent,
  SpeakButton,
} from "../../word-kit/display";
import type { PoolKind } from "../../shared/records";
import { isPoolFlag, modeState } from "../../word-kit/pools";
import { rowMarker, useVisibleRows } from "../visible-rows";
import { meaningsSummary } from "./ledger";

export interface WordTableProps {
  words: readonly Word[];
  groups: readonly WordGroup[];
  now: number;
  pool: PoolKind;
  onEdit: (word: Word) => void;
  onDelete: (word: Word) => void;
  onToggle: (word: Word, value: boolean) => void;
  onSetAll: (value: boolean) => void;
}

const markLooks: Record<Exclude<WordMark, "none">, { icon: IconName; label: string }> = {
  starred: { icon: "star", label: "收藏" },
  later: { icon: "bookmark", label: "稍后再看" },
  mastered: { icon: "check", label: "已掌握" },
};

const maxWeight = 8;
const difficultyLevels = [1, 2, 3, 4, 5];

interface RowProps {
  word: Word;
  group: WordGroup | null;
  now: number;
  pool: PoolKind;
  onEdit: (word: Word) => void;
  onDelete: (word: Word) => void;
  onToggle: (word: Word, value: boolean) => void;
}

interface RowActionProps {
  word: string;
  /** "编辑" or "删除": the button's text, its title ("…词条") and its name ("… word"). */
  label: string;
  icon: IconName;
  danger?: boolean;
  onClick: () => void;
}

function RowAction({ word, label, icon, danger, onClick }: RowActionProps) {
  return (
    <button
      type="button"
      className={danger ? "row-action row-action--danger" : "row-action"}
      aria-label={`${label} ${word}`}
      title={`${label}词条`}
      onClick={onClick}
    >
      <Icon name={icon} size={14} />
      <span className="row-action__label">{label}</span>
    </button>
  );
}

const WordRow = memo(function WordRow({
  word,
  group,
  now,
  pool,
  onEdit,
  onDelete,
  onToggle,
}: RowProps) {
  const on = isPoolFlag(word, pool);
  const paused = !on || (group !== null && !group.enabled);
  const state = modeState(word, pool);
  const mark = word.mark === "none" ? null : markLooks[word.mark];
  const overdue = state.nextReviewAt <= now;
  const poolName = pool === "dictation" ? "听写" : "练习";
  return (
    <tr className={paused ? "is-paused" : undefined} {...rowMarker}>
      <td className="word-table__check-cell">
        <input
          type="checkbox"
          className="word-check"
          checked={on}
          aria-label={`启用 ${word.word}（${poolName}）`}
          title={`勾选后参与${poolName}`}
          onChange={(event) => onToggle(word, event.target.checked)}
        />
      </td>
      <td>
        <div className="word-cell">
          <span className="word-cell__word">{word.word}</span>
          {word.phonetic ? <span className="word-cell__phonetic">{word.phonetic}</span> : null}
          {mark ? (
            <span className={`word-mark word-mark--${word.mark}`} title={`标记：${mark.label}`}>
              <Icon name={mark.icon} size={12} />
              {mark.label}
            </span>
          ) : null}
        </div>
      </td>
      <td className="meaning-cell">{meaningsSummary(word.meanings)}</td>
      <td>
        <div className="word-tags">
          <span className="tag">{word.category}</span>
          {group ? (
            <span
              className={group.enabled ? "tag tag--group" : "tag tag--group is-paused"}
              title={
                group.enabled ? `分组：${group.name}` : `分组「${group.name}」已暂停，暂不出题`
              }
            >
              {group.name}
            </span>
          ) : null}
        </div>
      </td>
      <td>
        <span className="table-difficulty" aria-label={`难度 ${word.difficulty}`}>
          {difficultyLevels.map((level) => (
            <span key={level} className={level <= word.difficulty ? "is-on" : undefined} />
          ))}
        </span>
      </td>
      <td>
        <div className="weight-cell">
          <span>{formatWeight(state.weight)}</span>
          <span className="weight-cell__track">
            <span style={{ width: `${Math.min(1, state.weight / maxWeight) * 100}%` }} />
          </span>
        </div>
      </td>
      <td>
        <div className="table-accuracy">
          {state.attemptCount > 0 ? `${percent(state.correctCount, state.attemptCount)}%` : "—"}
        </div>
        <div className="table-sub">
          {state.correctCount}/{state.attemptCount}
        </div>
      </td>
      <td>
        <div className={overdue ? "table-review is-overdue" : "table-review"}>
          {formatNextReview(state.nextReviewAt, now)}
        </div>
        <div className="table-sub">{formatDateTime(state.lastReviewedAt)}</div>
      </td>
      <td className="word-table__actions-cell">
        <div className="row-actions">
          <SpeakButton text={word.word} variant="row" showLabel />
          <RowAction word={word.word} label="编辑" icon="edit" onClick={() => onEdit(word)} />
          <RowAction
            word={word.word}
            label="删除"
            icon="trash"
            danger
            onClick={() => onDelete(word)}
          />
        </div>
      </td>
    </tr>
  );
});

export function WordTable({
  words,
  groups,
  now,
  pool,
  onEdit,
  onDelete,
  onToggle,
  onSetAll,
}: WordTableProps) {
  const groupsById = useMemo(() => new Map(groups.map((group) => [group.id, group])), [groups]);
  const onCount = useMemo(
    () => words.filter((word) => isPoolFlag(word, pool)).length,
    [words, pool],
  );
  const allOn = words.length > 0 && onCount === words.length;
  const someOn = onCount > 0 && !allOn;

  const headCheck = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (headCheck.current) headCheck.current.indeterminate = someOn;
  }, [someOn]);

  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const rows = useVisibleRows(words.length, bodyRef, { estimate: 64, overscan: 16 });
  const poolName = pool === "dictation" ? "听写" : "练习";

  return (
    <div className="table-scroll">
      <table className="word-table">
        <thead>
          <tr>
            <th className="word-table__check-head">
              <input
                ref={headCheck}
                type="checkbox"
                className="word-check"
                checked={allOn}
                aria-label={`全选当前显示的${poolName}词条`}
                title="全选 / 取消全选当前显示的词条"
                onChange={() => onSetAll(!allOn)}
              />
            </th>
            <th>英文单词</th>
            <th>中文释义</th>
            <th>分类 / 分组</th>
            <th>难度</th>
            <th>当前权重</th>
            <th>正确率</th>
            <th>下次复习</th>
            <th className="word-table__actions-head">操作</th>
          </tr>
        </thead>
        <tbody ref={bodyRef}>
          {rows.before > 0 ? (
            <tr aria-hidden="true">
              <td colSpan={9} style={{ height: rows.before }} />
            </tr>
          ) : null}
          {words.slice(rows.start, rows.end).map((word) => (
            <WordRow
              key={word.id}
              word={word}
              group={word.groupId ? (groupsById.get(word.groupId) ?? null) : null}
              now={now}
              pool={pool}
              onEdit={onEdit}
              onDelete={onDelete}
              onToggle={onToggle}
            />
          ))}
          {rows.after > 0 ? (
            <tr aria-hidden="true">
              <td colSpan={9} style={{ height: rows.after }} />
            </tr>
          ) : null}
        </tbody>
      </table>
    </div>
  );
}
