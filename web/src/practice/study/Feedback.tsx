// What the sheet shows after an answer (the stamp, the verdict, the figures) and after a typo
// undo (the skip notice).

import type { ReactNode } from "react";
import { Button, Icon, type IconName } from "../../shared/kit";
import type { ReviewLog, Word, WordState } from "../../shared/records";
import {
  formatNextReview,
  formatPercent,
  formatWeight,
  percent,
  SpeakButton,
} from "../../word-kit/display";
import type { GradeResult } from "../scheduler";

type Figure = [label: string, value: ReactNode];

function Figures({ items }: { items: Figure[] }) {
  return (
    <dl className="feedback__grid">
      {items.map(([label, value]) => (
        <div key={label}>
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function Stamp({ icon, text }: { icon: IconName; text: string }) {
  return (
    <div className="feedback__stamp">
      <Icon name={icon} size={14} />
      <span>{text}</span>
    </div>
  );
}

/** The word's notes and example sentence, when it has them. */
function WordNotes({ word, speechReady }: { word: Word; speechReady: boolean }) {
  return (
    <>
      {word.notes ? (
        <div className="word-forms">
          <span className="word-forms__label">词形变化 · 备注</span>
          <p>{word.notes}</p>
        </div>
      ) : null}
      {word.exampleSentence ? (
        <p className="word-note">
          {speechReady ? (
            <SpeakButton
              text={word.exampleSentence}
              variant="row"
              showLabel
              label="例句"
              ariaLabel="朗读例句"
            />
          ) : (
            <span className="word-forms__label">例句</span>
          )}{" "}
          {word.exampleSentence}
        </p>
      ) : null}
    </>
  );
}

function StandardAnswer({ word }: { word: Word }) {
  return (
    <span className="answer-word">
      <strong>{word.word}</strong>
      {word.phonetic ? <span> {word.phonetic}</span> : null}
      <SpeakButton text={word.word} />
    </span>
  );
}

export interface AnswerFeedbackProps {
  outcome: "correct" | "wrong";
  word: Word;
  shown: WordState;
  application: GradeResult<Word> | null;
  log: ReviewLog | null;
  now: number;
  busy: boolean;
  autoNext: boolean;
  speechReady: boolean;
  onNext: () => void;
  onSlip: () => void;
  onRetry: () => void;
}

export function AnswerFeedback(props: AnswerFeedbackProps) {
  const { outcome, word, shown, application, log } = props;
  const correct = outcome === "correct";
  const givenUp = !correct && log?.answerText === "";
  const typed = log?.answerText ?? "";

  const stamp = correct
    ? ({ icon: "check", text: "CORRECT" } as const)
    : givenUp
      ? ({ icon: "x", text: "NOT YET" } as const)
      : ({ icon: "x", text: "INCORRECT" } as const);
  const heading = correct
    ? application?.result === "correct_with_hint"
      ? "敲对了，但提示帮了忙。"
      : "敲对了，记忆又深了一分。"
    : givenUp
      ? "没关系，先认识一下这个词。"
      : "这次没有敲对，再看一眼。";
  const line = correct
    ? `连续答对 ${shown.consecutiveCorrect} 次。`
    : givenUp
      ? "已按答错记录，这道题很快会再次出现。"
      : "拼写需要完全一致；空格与连字符也会参与判断。只是手滑打错，可选下方「手滑打错了」。";

  const figures: Figure[] = [["标准答案", <StandardAnswer word={word} />]];
  if (givenUp) figures.push(["你的选择", "（我不会）"]);
  else if (!correct) {
    figures.push(["你的输入", <span className="answer-wrong">{typed || "（空）"}</span>]);
  }
  if (application) {
    figures.push([
      "权重变化",
      <>
        {formatWeight(application.weightBefore)} →{" "}
        <strong>{formatWeight(application.weightAfter)}</strong>
      </>,
    ]);
    figures.push(["下次复习", formatNextReview(application.nextReviewAt, props.now)]);
  }
  figures.push(["答题次数", String(shown.attemptCount)]);
  figures.push(["累计正确率", formatPercent(percent(shown.correctCount, shown.attemptCount))]);

  return (
    <section className={`feedback feedback--${outcome}`}>
      <Stamp {...stamp} />
      <div className="feedback__copy">
        <h3>{heading}</h3>
        <p>{line}</p>
      </div>
      <WordNotes word={word} speechReady={props.speechReady} />
      <Figures items={figures} />
      <div className="feedback__actions">
        <Button variant="primary" icon="enter" onClick={props.onNext}>
          下一题
        </Button>
        {!correct && !givenUp ? (
          <Button
            icon="edit"
            title="本次不计入成绩，按跳过处理"
            disabled={props.busy}
            onClick={props.onSlip}
          >
            手滑打错了
          </Button>
        ) : null}
        {!correct ? (
          <Button icon="refresh" onClick={props.onRetry}>
            再试一次
          </Button>
        ) : null}
        {correct && props.autoNext ? <p className="auto-next">即将自动进入下一题…</p> : null}
      </div>
    </section>
  );
}

export interface SkipNoticeProps {
  word: Word;
  shown: WordState;
  typed: string;
  speechReady: boolean;
  onNext: () => void;
}

export function SkipNotice({ word, shown, typed, speechReady, onNext }: SkipNoticeProps) {
  return (
    <section className="feedback feedback--skipped">
      <Stamp icon="skip" text="SKIPPED" />
      <div className="feedback__copy">
        <h3>已按「手滑」跳过，本题不计入成绩。</h3>
        <p>单词状态保持作答前的样子，不会降低权重，也不会写入错题统计。</p>
      </div>
      <WordNotes word={word} speechReady={speechReady} />
      <Figures
        items={[
          ["标准答案", <StandardAnswer word={word} />],
          ["本次输入", <span className="answer-slip">{typed || "（空）"}</span>],
          ["当前状态", `权重 ${formatWeight(shown.weight)} · 已答题 ${shown.attemptCount} 次`],
        ]}
      />
      <div className="feedback__actions">
        <Button variant="primary" icon="enter" onClick={onNext}>
          下一题
        </Button>
        <p>本题不会计入右侧的本次统计。</p>
      </div>
    </section>
  );
}
