// The end screens: the report of a finished wrong-words session, and the end block of every
// other session that cannot draw a card.

import { useNavigate } from "react-router-dom";
import { Button, EmptyState, type IconName } from "../../shared/kit";
import { formatPercent } from "../../word-kit/display";
import type { PracticeSession } from "../session-store";

export type EndSession = Pick<
  PracticeSession,
  | "mode"
  | "error"
  | "emptyReason"
  | "answeredCount"
  | "correctCount"
  | "wrongCount"
  | "sessionWordIds"
  | "sessionWrongWords"
>;

export interface SessionReportProps {
  session: EndSession;
  accuracy: number;
  onPractiseWrongWords: (ids: string[]) => void;
  onPractiseAllWrong: () => void;
  onChangeMode: () => void;
}

export function SessionReport({ session, accuracy, ...actions }: SessionReportProps) {
  const navigate = useNavigate();
  const planned = session.sessionWordIds?.length ?? session.answeredCount;
  const wrongWords = session.sessionWrongWords;
  const figures: [string, number][] = [
    ["计划词数", planned],
    ["已作答", session.answeredCount],
    ["答对", session.correctCount],
    ["答错", session.wrongCount],
  ];
  return (
    <section className="study-summary">
      <div className="eyebrow">SESSION REPORT · 错题复习单</div>
      <h2>错题重练完成</h2>
      <p className="study-summary__lead">
        本组共 {planned} 个词，已作答 {session.answeredCount} 题，正确率 {formatPercent(accuracy)}。
      </p>
      <dl className="summary-grid">
        {figures.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {wrongWords.length > 0 ? (
        <div className="summary-wrong">
          <h3>本次仍答错的词 · {wrongWords.length}</h3>
          <div className="summary-chips">
            {wrongWords.map((entry) => (
              <span key={entry.id} className="summary-chip">
                {entry.word}
              </span>
            ))}
          </div>
        </div>
      ) : (
        <p className="study-summary__note">本次没有错题，错题簿清了一页。</p>
      )}
      <div className="study-summary__actions">
        {wrongWords.length > 0 ? (
          <Button
            variant="primary"
            icon="refresh"
            onClick={() => actions.onPractiseWrongWords(wrongWords.map((entry) => entry.id))}
          >
            只练本次错题 · {wrongWords.length}
          </Button>
        ) : null}
        <Button icon="target" onClick={actions.onPractiseAllWrong}>
          再练全部错题
        </Button>
        <Button icon="cards" onClick={actions.onChangeMode}>
          更换模式
        </Button>
        <Button icon="chart" onClick={() => navigate("/stats")}>
          查看统计
        </Button>
        <Button icon="home" onClick={() => navigate("/")}>
          返回书桌
        </Button>
      </div>
    </section>
  );
}

export interface EndBlockProps {
  session: EndSession;
  accuracy: number;
  onReload: () => void;
  onEndless: () => void;
  onChangeMode: () => void;
}

interface EndCase {
  icon: IconName;
  title: string;
  text: string | null;
}

function endCase(session: EndSession, accuracy: number): EndCase {
  const n = session.answeredCount;
  if (session.error) return { icon: "x", title: "题目加载失败", text: session.error };
  if (session.mode === "due" && n > 0) {
    return {
      icon: "check",
      title: "到期复习完成",
      text: `本次清掉 ${n} 题，正确率 ${formatPercent(accuracy)}。`,
    };
  }
  if (session.mode === "due")
    return { icon: "clock", title: "没有到期单词", text: session.emptyReason };
  if (session.mode === "wrong") {
    return { icon: "book", title: "没有错题可重练", text: session.emptyReason };
  }
  if (session.mode === "dictation") {
    return { icon: "book", title: "本组练习完成", text: session.emptyReason };
  }
  return { icon: "check", title: "本组练习完成", text: session.emptyReason };
}

export function EndBlock({ session, accuracy, onReload, onEndless, onChangeMode }: EndBlockProps) {
  const navigate = useNavigate();
  const shown = endCase(session, accuracy);
  const offersEndless = session.mode === "due" || session.mode === "wrong";
  return (
    <div className="study-end">
      <EmptyState icon={shown.icon} title={shown.title} description={shown.text}>
        {session.error ? (
          <Button variant="primary" icon="refresh" onClick={onReload}>
            重新加载
          </Button>
        ) : (
          <>
            <Button variant="primary" icon="home" onClick={() => navigate("/")}>
              返回书桌
            </Button>
            <Button icon="book" onClick={() => navigate("/words")}>
              管理词库
            </Button>
            {offersEndless ? (
              <Button icon="target" onClick={onEndless}>
                进入无尽模式
              </Button>
            ) : null}
            <Button icon="cards" onClick={onChangeMode}>
              更换模式
            </Button>
          </>
        )}
      </EmptyState>
    </div>
  );
}
