// The lower half of the Today page: the day's four figures, the goal and the words to practise.

import { Link } from "react-router-dom";
import { Icon } from "../../shared/kit";
import { formatPercent } from "../../word-kit/display";
import { FigureRows, StatCard, rankText } from "../StatCard";
import { goalPercent, type TodayStats, type WrongWordStat } from "../statistics";

const shownWrongWords = 4;

export function TodayFigures({
  today,
  dailyGoal,
  totalWords,
}: {
  today: TodayStats;
  dailyGoal: number;
  totalWords: number;
}) {
  return (
    <section className="stat-strip" aria-label="今日数据">
      <StatCard label="今日练习" value={today.attempts} unit="题" note={`目标 ${dailyGoal} 题`} />
      <StatCard
        label="今日正确率"
        value={formatPercent(today.accuracy)}
        unit={`${today.correct} 对`}
        note={`${today.wrong} 道待巩固`}
      />
      <StatCard label="待复习" value={today.dueCount} unit="词" note={`共 ${totalWords} 个词条`} />
      <StatCard label="当前连击" value={today.streak} unit="连对" note="跨题目累计" />
    </section>
  );
}

export function GoalPanel({ today, dailyGoal }: { today: TodayStats; dailyGoal: number }) {
  const percent = goalPercent(today.attempts, dailyGoal);
  return (
    <section className="panel">
      <div className="panel__head">
        <div>
          <p className="eyebrow">TODAY · GOAL</p>
          <h2>今日进度</h2>
        </div>
        <span className="panel__count">
          {today.attempts} / {dailyGoal}
        </span>
      </div>
      <div
        className="goal-bar"
        role="progressbar"
        aria-label="今日目标进度"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
      >
        <span style={{ width: `${percent}%` }} />
      </div>
      <div className="goal-meta">
        <span>
          {percent === 100
            ? "今日目标已完成，纸张可以收起来了。"
            : `再做 ${Math.max(0, dailyGoal - today.attempts)} 题完成今日目标。`}
        </span>
        <strong>{formatPercent(percent)}</strong>
      </div>
      <FigureRows
        className="today-split"
        rows={[
          ["答对", today.correct],
          ["答错", today.wrong],
          ["涉及词条", today.distinctWords],
        ]}
      />
    </section>
  );
}

export function NeedsInkPanel({ mostWrong }: { mostWrong: readonly WrongWordStat[] }) {
  return (
    <section className="panel">
      <div className="panel__head">
        <div>
          <p className="eyebrow">NEEDS INK</p>
          <h2>需要多写几遍</h2>
        </div>
        <Link className="text-link" to="/stats">
          {"全部统计 "}
          <span className="icon-flip">
            <Icon name="arrow-left" size={14} />
          </span>
        </Link>
      </div>
      {mostWrong.length === 0 ? (
        <p className="panel__empty">还没有错题记录。开始练习后，这里会列出最需要巩固的词条。</p>
      ) : (
        <ol className="wrong-list">
          {mostWrong.slice(0, shownWrongWords).map((entry, index) => (
            <li key={entry.wordId}>
              <span className="wrong-list__rank">{rankText(index)}</span>
              <span className="wrong-list__word">{entry.word}</span>
              <span className="wrong-list__count">{entry.wrongCount} 次答错</span>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
