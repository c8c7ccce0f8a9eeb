// The typewriter sheet: the card's tags, the prompt, the letter hints, the answer line, and
// below it either the actions or what followed the answer.

import type { ChangeEvent, Ref } from "react";
import { Button, DifficultyMeter } from "../../shared/kit";
import type { Word, WordState } from "../../shared/records";
import { extraHintLimit } from "../hints";
import type { Question } from "../question";
import type { PracticeSession } from "../session-store";
import { AnswerField } from "./AnswerField";
import { AnswerFeedback, SkipNotice } from "./Feedback";
import { HintDisplay } from "./HintDisplay";
import { letterCount } from "./study-view";

export type CardSession = Pick<
  PracticeSession,
  "mode" | "phase" | "answer" | "hintUsed" | "error" | "lastApplication" | "lastLog"
> & { currentWord: Word; currentQuestion: Question };

export interface StudyCardProps {
  session: CardSession;
  /** The learning state the figures show: the graded one after an answer. */
  shown: WordState;
  busy: boolean;
  hintEnabled: boolean;
  autoNext: boolean;
  speechReady: boolean;
  now: number;
  inputRef: Ref<HTMLInputElement>;
  onAnswerChange: (event: ChangeEvent<HTMLInputElement>) => void;
  onSubmit: () => void;
  onGiveUp: () => void;
  onSkip: () => void;
  onHint: () => void;
  onReplay: () => void;
  onNext: () => void;
  onSlip: () => void;
  onRetry: () => void;
}

function Prompt({
  session,
  speechReady,
  onReplay,
}: Pick<StudyCardProps, "session" | "speechReady" | "onReplay">) {
  if (session.mode === "dictation") {
    return (
      <div className="dictation-block">
        <div className="eyebrow">听写 · LISTEN &amp; SPELL</div>
        <h2>听读音，写出单词</h2>
        <div className="dictation-controls">
          <Button
            className="dictation-replay"
            icon="sound"
            title="重播读音（S / Ctrl+Space）"
            disabled={!speechReady}
            onClick={onReplay}
          >
            重播读音 <kbd>S</kbd>
          </Button>
          <span className="dictation-meta">
            共 {letterCount(session.currentWord.word)} 个字母 · 读音已自动播放
          </span>
        </div>
      </div>
    );
  }
  const [first, ...others] = session.currentQuestion.meanings;
  return (
    <div className="meaning-block">
      <div className="eyebrow">中文释义 · MEANING</div>
      <h2>{first}</h2>
      {others.length > 0 ? <p className="meaning-extra">{others.join(" · ")}</p> : null}
    </div>
  );
}

export function StudyCard(props: StudyCardProps) {
  const { session, hintEnabled, busy } = props;
  const { phase, currentWord: word, currentQuestion: question } = session;
  const answering = phase === "answering";
  const graded = phase === "correct" || phase === "wrong" ? phase : null;

  const hintLimit = extraHintLimit(word.word);
  const revealed = question.revealedIndexes.length;
  const hintsFull = revealed >= hintLimit;

  const inputValue =
    phase === "answering" || phase === "skipped"
      ? session.answer
      : (session.lastLog?.answerText ?? "");

  const classes = ["study-card"];
  if (graded) classes.push(`study-card--${graded}`);

  return (
    <article className={classes.join(" ")}>
      <span className="study-card__tape" aria-hidden="true" />
      <div className="study-card__top">
        <div className="study-tags">
          <span className="tag">{question.category}</span>
          <span className="tag">
            难度 <DifficultyMeter value={question.difficulty} />
          </span>
          {session.hintUsed ? <span className="tag tag--accent">已请求额外提示</span> : null}
        </div>
        <span className="study-card__serial">{question.wordId.slice(-4).toUpperCase()}</span>
      </div>

      <Prompt session={session} speechReady={props.speechReady} onReplay={props.onReplay} />

      <div className="hint-block">
        <div className="hint-block__head">
          <span className="hint-block__label">字母提示</span>
          <span>
            {revealed} / {Math.max(1, hintLimit)} 个字母
          </span>
          <Button
            variant="ghost"
            size="sm"
            icon="hint"
            title={hintEnabled ? "再揭示一个字母（H）" : "提示已在设置中关闭"}
            disabled={!answering || hintsFull || !hintEnabled}
            onClick={props.onHint}
          >
            {hintsFull ? "提示已满" : "再提示一个字母"}
          </Button>
        </div>
        <HintDisplay
          displayChars={question.displayChars}
          maskedWord={question.maskedWord}
          disabled={!hintEnabled}
        />
      </div>

      <AnswerField
        inputRef={props.inputRef}
        value={inputValue}
        enabled={answering}
        outcome={graded}
        hintUsed={session.hintUsed}
        onChange={props.onAnswerChange}
        onSubmit={props.onSubmit}
      />

      {session.error && (answering || phase === "wrong") ? (
        <p className="inline-error" role="alert">
          {session.error}
        </p>
      ) : null}

      {answering ? (
        <div className="study-actions">
          <Button
            variant="primary"
            icon="enter"
            disabled={busy || session.answer.trim() === ""}
            onClick={props.onSubmit}
          >
            {busy ? "正在落墨…" : "提交答案"}
          </Button>
          <Button
            icon="question"
            title="直接查看标准答案，并按答错记录"
            disabled={busy}
            onClick={props.onGiveUp}
          >
            我不会
          </Button>
          <Button icon="skip" onClick={props.onSkip}>
            跳过
          </Button>
          <span className="study-actions__hint">
            <kbd>Enter</kbd> 提交 <kbd>Esc</kbd> 跳过
          </span>
        </div>
      ) : null}

      {graded ? (
        <AnswerFeedback
          outcome={graded}
          word={word}
          shown={props.shown}
          application={session.lastApplication}
          log={session.lastLog}
          now={props.now}
          busy={busy}
          autoNext={props.autoNext}
          speechReady={props.speechReady}
          onNext={props.onNext}
          onSlip={props.onSlip}
          onRetry={props.onRetry}
        />
      ) : null}
      {phase === "skipped" ? (
        <SkipNotice
          word={word}
          shown={props.shown}
          typed={session.answer}
          speechReady={props.speechReady}
          onNext={props.onNext}
        />
      ) : null}
    </article>
  );
}
