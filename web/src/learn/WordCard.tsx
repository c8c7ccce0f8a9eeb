// One full word card of the reader: read-only apart from its mark. It speaks its word shortly
// after it is shown when asked to, and in listen-only mode hides everything but the word until
// the learner unfolds it.

import { useEffect, useState } from "react";
import { DifficultyMeter, Icon } from "../shared/kit";
import { uiStore } from "../shared/ui-store";
import type { Word, WordGroup, WordMark } from "../shared/records";
import { useWordBookStore } from "../wordbook/wordbook-store";
import {
  formatDateTime,
  formatInterval,
  formatNextReview,
  percent,
  SpeakButton,
} from "../word-kit/display";
import { speechService } from "../sound/speech-service";
import { markIcons, markLabels, resultLabels, type TurnDirection } from "./reader";

/** The pause between showing a card and speaking its word. */
export const cardSpeechDelayMs = 300;

export interface WordCardProps {
  word: Word;
  group: WordGroup | null;
  direction?: TurnDirection;
  autoSpeak?: boolean;
  listenOnly?: boolean;
}

const dayFormat = new Intl.DateTimeFormat("zh-CN", {
  year: "numeric",
  month: "2-digit",
  day: "2-digit",
});

function accuracy(word: Word): string {
  if (word.attemptCount <= 0) return "—";
  return `${percent(word.correctCount, word.attemptCount)}%`;
}

function useCardSpeech(text: string, id: string, autoSpeak: boolean) {
  // Leaving the card, or moving it to another word, silences it.
  useEffect(() => () => speechService.stop(), [id]);
  useEffect(() => {
    if (!autoSpeak) return;
    const timer = setTimeout(() => void speechService.speak(text), cardSpeechDelayMs);
    return () => {
      clearTimeout(timer);
      speechService.stop();
    };
  }, [autoSpeak, id, text]);
}

function Marks({ word }: { word: Word }) {
  const [saving, setSaving] = useState(false);
  const choose = async (mark: WordMark) => {
    const next = word.mark === mark ? "none" : mark;
    setSaving(true);
    try {
      await useWordBookStore.getState().setWordMark(word.id, next);
      const label = markLabels.find((entry) => entry.mark === next)?.label;
      uiStore.getState().pushToast(label ? `已标记为「${label}」` : "已清除标记", "success");
    } catch (error) {
      uiStore
        .getState()
        .pushToast(error instanceof Error ? error.message : "标记保存失败", "error");
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="reader-marks" role="group" aria-label="词卡标记">
      <span className="reader-marks__label">标记</span>
      {markLabels.map(({ mark, label }) => {
        const active = word.mark === mark;
        return (
          <button
            key={mark}
            type="button"
            className={`mark-btn mark-btn--${mark}${active ? " is-active" : ""}`}
            aria-pressed={active}
            title={active ? `取消「${label}」标记` : `标记为「${label}」`}
            disabled={saving}
            onClick={() => void choose(mark)}
          >
            <Icon name={markIcons[mark]} size={14} />
            <span>{label}</span>
          </button>
        );
      })}
      <span className="reader-marks__hint">
        {word.mark === "none" ? "标记不影响复习进度" : "再次点击当前标记可取消"}
      </span>
    </div>
  );
}

export function WordCard({
  word,
  group,
  direction = "next",
  autoSpeak = false,
  listenOnly = false,
}: WordCardProps) {
  const [revealed, setRevealed] = useState(false);
  useCardSpeech(word.word, word.id, autoSpeak);
  useEffect(() => {
    if (!listenOnly) setRevealed(false);
  }, [listenOnly]);

  const [primary, ...extra] = word.meanings;
  const spelled = word.word.toLowerCase();
  const accepted = word.acceptedAnswers.filter((answer) => answer.toLowerCase() !== spelled);
  const paused = !word.enabled || (group !== null && !group.enabled);
  const now = Date.now();

  const classes = ["reader-page", `reader-page--${direction}`];
  if (listenOnly) classes.push("reader-page--listen");
  if (revealed) classes.push("is-revealed");

  return (
    <article className={classes.join(" ")} aria-label={`词卡 ${word.word}`}>
      <span className="reader-page__rule" aria-hidden="true" />
      <div className="reader-page__top">
        <div className="reader-tags">
          {word.category ? <span className="tag">{word.category}</span> : null}
          <span className="tag tag--quiet">
            难度 <DifficultyMeter value={word.difficulty} />
          </span>
          {group ? (
            <span className={`tag tag--group${group.enabled ? "" : " is-off"}`}>
              <Icon name="folder" size={12} /> {group.name}
            </span>
          ) : (
            <span className="tag tag--quiet">未分组</span>
          )}
          {paused ? <span className="tag tag--accent">练习已暂停</span> : null}
        </div>
        <span className="reader-page__serial">NO. {word.id.slice(-6).toUpperCase()}</span>
      </div>

      <header className="reader-word">
        <p className="eyebrow">WORD · 词卡</p>
        <div className="reader-word__line">
          <h2>{word.word}</h2>
          <SpeakButton text={word.word} showLabel />
        </div>
        {word.phonetic ? <p className="reader-word__phonetic">{word.phonetic}</p> : null}
      </header>

      <div className="reader-meanings">
        <p className="reader-meanings__primary">{primary}</p>
        {extra.length > 0 ? <p className="reader-meanings__extra">{extra.join(" · ")}</p> : null}
      </div>

      {accepted.length > 0 ? (
        <p className="reader-accepted">可接受拼写：{accepted.join(" / ")}</p>
      ) : null}

      {listenOnly ? (
        <div className="reader-listen">
          <span>
            {revealed
              ? "完整词卡已展开，再次收起可继续只听。"
              : "只听模式：释义、例句与学习数据已隐藏。"}
          </span>
          <button type="button" className="text-link" onClick={() => setRevealed(!revealed)}>
            {revealed ? "收起完整词卡" : "显示完整词卡"}
          </button>
        </div>
      ) : null}

      <Marks word={word} />

      {word.exampleSentence || word.notes ? (
        <div className="reader-body">
          {word.exampleSentence ? (
            <section className="reader-example">
              <p className="eyebrow">EXAMPLE · 例句</p>
              <p>
                {word.exampleSentence}{" "}
                <SpeakButton text={word.exampleSentence} ariaLabel="朗读例句" />
              </p>
            </section>
          ) : null}
          {word.notes ? (
            <section className="reader-note">
              <p className="eyebrow">NOTES · 词形 / 备注</p>
              <p>{word.notes}</p>
            </section>
          ) : null}
        </div>
      ) : null}

      {word.tags.length > 0 ? (
        <div className="reader-tags">
          <span className="reader-tags__label">标签</span>
          {word.tags.map((tag) => (
            <span key={tag} className="tag tag--quiet">
              {tag}
            </span>
          ))}
        </div>
      ) : null}

      <dl className="reader-stats">
        <div>
          <dt>当前权重</dt>
          <dd>{word.weight.toFixed(2)}</dd>
        </div>
        <div>
          <dt>复习间隔</dt>
          <dd>{formatInterval(word.intervalDays)}</dd>
        </div>
        <div>
          <dt>答题次数</dt>
          <dd>{word.attemptCount}</dd>
        </div>
        <div>
          <dt>正确率</dt>
          <dd>{accuracy(word)}</dd>
        </div>
        <div>
          <dt>连续答对</dt>
          <dd>{word.consecutiveCorrect}</dd>
        </div>
        <div>
          <dt>下次复习</dt>
          <dd>{formatNextReview(word.nextReviewAt, now)}</dd>
        </div>
      </dl>

      <p className="reader-meta">
        <span>稳定度 {word.stabilityDays.toFixed(1)} 天</span>
        <span>难度系数 {word.easeFactor.toFixed(2)}</span>
        <span>重复 {word.repetitions} 次</span>
        <span>
          答对 {word.correctCount} · 答错 {word.wrongCount}
        </span>
        <span>提示 {word.hintCount} 次</span>
        <span>上次复习 {formatDateTime(word.lastReviewedAt)}</span>
        <span>上次结果 {word.lastResult ? resultLabels[word.lastResult] : "未练习"}</span>
      </p>

      <footer className="reader-page__foot">
        <span>
          分组：{group ? group.name : "未分组"} · 录入 {dayFormat.format(word.createdAt)} · 更新{" "}
          {dayFormat.format(word.updatedAt)}
        </span>
        <span>只读浏览 · 不写入复习日志</span>
      </footer>
    </article>
  );
}
