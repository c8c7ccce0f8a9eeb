// The statistics page at "/stats": the learner's ledger, drawn from the statistics store, which
// it refreshes on opening, after each local midnight and on becoming visible; it only navigates.

import { useCallback, useState } from "react";
import { Button, EmptyState, Icon, LoadingState } from "../../shared/kit";
import { formatPercent, useDayRollover } from "../../word-kit/display";
import { FigureRows, StatCard } from "../StatCard";
import { goalPercent, type Statistics } from "../statistics";
import { statsStore, useStatsStore } from "../stats-store";
import { ForecastChart, GoalRing, RetentionChart, WeekBars } from "./charts";
import { TroubleList } from "./TroubleList";

const refresh = () => void statsStore.getState().refresh();

/** Refreshes with the day; true once the first refresh began. */
function useLedgerData(): boolean {
  const [asked, setAsked] = useState(false);
  const reload = useCallback(() => {
    setAsked(true);
    refresh();
  }, []);
  useDayRollover(reload);
  return asked;
}

function averageRetention(statistics: Statistics): number {
  const curve = statistics.retentionCurve;
  if (curve.length === 0) return 0;
  return Math.round(curve.reduce((sum, point) => sum + point.retention, 0) / curve.length);
}

function Ledger({ statistics: s }: { statistics: Statistics }) {
  const { today } = s;
  const goal = goalPercent(today.attempts, today.goal);
  return (
    <section className="page stats-page page-enter">
      <header className="page-head">
        <div>
          <p className="eyebrow">LEDGER · 学习账本</p>
          <h1>统计</h1>
          <p className="page-head__lead">记录你与遗忘曲线之间的往来。只统计真实提交的答案。</p>
        </div>
        <div className="page-head__meta">
          <span className="meta-chip">
            <Icon name="flame" size={14} />
            连续学习 <strong>{s.studyStreakDays}</strong> 天
          </span>
        </div>
      </header>

      <section className="stat-strip stat-strip--six">
        <StatCard
          label="总词条"
          value={s.totalWords}
          unit="词"
          note={`已掌握 ${s.masteredCount}`}
        />
        <StatCard label="累计答题" value={s.totalReviews} unit="次" note="不含跳过" />
        <StatCard
          label="累计正确率"
          value={formatPercent(s.accuracy)}
          unit={`${s.totalCorrect} 对`}
          note="全部历史"
        />
        <StatCard
          label="今日答题"
          value={today.attempts}
          unit="题"
          note={`正确率 ${formatPercent(today.accuracy)}`}
        />
        <StatCard label="待复习" value={s.dueCount} unit="词" note="已到复习时间" />
        <StatCard
          label="连续学习"
          value={s.studyStreakDays}
          unit="天"
          note={`今日 ${today.attempts > 0 ? "已打卡" : "未打卡"}`}
        />
      </section>

      <div className="stats-grid">
        <section className="panel chart-panel">
          <div className="panel__head">
            <div>
              <p className="eyebrow">LAST 7 DAYS</p>
              <h2>最近七天练习量</h2>
            </div>
            <div className="chart-legend">
              <span>答对</span>
              <span className="chart-legend__wrong">答错</span>
            </div>
          </div>
          <WeekBars days={s.last7Days} />
        </section>

        <section className="panel chart-panel">
          <div className="panel__head">
            <div>
              <p className="eyebrow">TODAY</p>
              <h2>今日目标</h2>
            </div>
            <Icon name="target" size={18} />
          </div>
          <div className="goal-detail">
            <GoalRing percent={goal} attempts={today.attempts} goal={today.goal} />
            <FigureRows
              className="goal-detail__rows"
              rows={[
                ["答对", today.correct],
                ["答错", today.wrong],
                ["涉及词条", today.distinctWords],
                ["当前连击", today.streak],
              ]}
            />
          </div>
        </section>
      </div>

      <div className="stats-grid stats-grid--analysis">
        <section className="panel chart-panel">
          <div className="panel__head">
            <div>
              <p className="eyebrow">NEXT 7 DAYS</p>
              <h2>未来七天复习预测</h2>
            </div>
            <span className="panel__count">按当前到期计划</span>
          </div>
          <ForecastChart days={s.dueForecast} />
          <p className="chart-note">
            今天一列包含已经到期与今天到期的词条。柱子越高，越值得提前留出复习时间。
          </p>
        </section>

        <section className="panel chart-panel">
          <div className="panel__head">
            <div>
              <p className="eyebrow">FORGETTING CURVE</p>
              <h2>记忆保持率预测</h2>
            </div>
            <span className="panel__count">未来平均 {averageRetention(s)}%</span>
          </div>
          {s.retentionCurve.length === 0 ? (
            <p className="panel__empty">还没有复习过的词条，完成几次练习后就能看到保持率曲线。</p>
          ) : (
            <>
              <RetentionChart curve={s.retentionCurve} />
              <p className="chart-note">
                按当前稳定度估算的回忆概率；答对会延长稳定度，曲线因此变得更平缓。
              </p>
            </>
          )}
        </section>
      </div>

      <TroubleList mostWrong={s.mostWrong} />
    </section>
  );
}

export function StatsPage() {
  const statistics = useStatsStore((state) => state.statistics);
  const loading = useStatsStore((state) => state.loading);
  const error = useStatsStore((state) => state.error);
  const asked = useLedgerData();

  if (statistics) return <Ledger statistics={statistics} />;
  return (
    <section className="page page-enter">
      {loading || !asked ? (
        <LoadingState label="正在核对账本…" />
      ) : (
        <EmptyState
          icon="chart"
          title={error ? "统计加载失败" : "暂时没有统计"}
          description={error ?? "开始练习后，这里会出现学习记录。"}
        >
          <Button icon="refresh" onClick={refresh}>
            重新加载
          </Button>
        </EmptyState>
      )}
    </section>
  );
}
