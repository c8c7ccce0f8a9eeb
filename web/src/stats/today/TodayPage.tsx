// The start page at "/": the learner's desk for the day. It reads the statistics and the word
// book, both reloaded on opening, after each local midnight and on becoming visible; it only
// navigates.

import { useCallback, useState } from "react";
import { useNavigate } from "react-router-dom";
import { Button, EmptyState, Icon, LoadingState } from "../../shared/kit";
import { wordBookStore, useWordBookStore } from "../../wordbook/wordbook-store";
import { useDayRollover } from "../../word-kit/display";
import { useSettingsStore } from "../../settings/settings-store";
import { statsStore, useStatsStore } from "../stats-store";
import { TodayHero } from "./TodayHero";
import { GoalPanel, NeedsInkPanel, TodayFigures } from "./TodayPanels";

const dateFormat = new Intl.DateTimeFormat("zh-CN", {
  month: "long",
  day: "numeric",
  weekday: "long",
});

/** Reloads the statistics and the word book with the day; true once the first reload began. */
function useDeskData(): boolean {
  const [asked, setAsked] = useState(false);
  const reload = useCallback(() => {
    setAsked(true);
    void statsStore.getState().refresh();
    void wordBookStore.getState().load();
  }, []);
  useDayRollover(reload);
  return asked;
}

export function TodayPage() {
  const navigate = useNavigate();
  const statistics = useStatsStore((state) => state.statistics);
  const loading = useStatsStore((state) => state.loading);
  const words = useWordBookStore((state) => state.words);
  const dailyGoal = useSettingsStore((state) => state.settings.dailyGoal);
  const asked = useDeskData();

  if (!statistics) {
    return (
      <section className="page page-enter">
        {loading || !asked ? (
          <LoadingState label="正在翻到今日这一页…" />
        ) : (
          <EmptyState
            icon="book"
            title="还没有读到数据"
            description="词库或数据库暂时不可用，请稍后重试。"
          >
            <Button onClick={() => void statsStore.getState().refresh()}>重新加载</Button>
          </EmptyState>
        )}
      </section>
    );
  }

  const { today } = statistics;
  return (
    <section className="page dashboard page-enter">
      <header className="page-head">
        <div>
          <p className="eyebrow">{dateFormat.format(Date.now())} · DAILY DESK</p>
          <h1>今日书桌</h1>
          <p className="page-head__lead">看中文，敲出英文。让遗忘曲线替你安排下一张卡片。</p>
        </div>
        <div className="page-head__meta">
          <span className="meta-chip">
            <Icon name="flame" size={14} />
            连续 <strong>{statistics.studyStreakDays}</strong> 天
          </span>
          <span className="meta-chip">
            <Icon name="clock" size={14} />
            待复习 <strong>{today.dueCount}</strong>
          </span>
        </div>
      </header>

      {statistics.totalWords === 0 ? (
        <div className="panel panel--paper">
          <EmptyState
            icon="book"
            title="词库还是空的"
            description="先在词库中添加单词，或到设置中恢复初始词库。初始词库位于 public/seed_words.json。"
          >
            <Button variant="primary" icon="plus" onClick={() => navigate("/words")}>
              添加单词
            </Button>
            <Button icon="refresh" onClick={() => navigate("/settings")}>
              恢复初始词库
            </Button>
          </EmptyState>
        </div>
      ) : (
        <TodayHero words={words} dueCount={today.dueCount} />
      )}

      <TodayFigures today={today} dailyGoal={dailyGoal} totalWords={statistics.totalWords} />

      <div className="dashboard-grid">
        <GoalPanel today={today} dailyGoal={dailyGoal} />
        <NeedsInkPanel mostWrong={statistics.mostWrong} />
      </div>
    </section>
  );
}
