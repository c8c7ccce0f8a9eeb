export {
  answerStreak,
  buildDueForecast,
  buildLastSevenDays,
  buildRetentionCurve,
  buildTodayStats,
  computeStatistics,
  countStudyStreak,
  goalPercent,
  mostWrongWords,
  percent,
  type DayStats,
  type ForecastDay,
  type RetentionPoint,
  type Statistics,
  type TodayStats,
  type WrongWordStat,
} from "./statistics";
export { statsStore, useStatsStore, statsLoadFailed, type StatsState } from "./stats-store";
export { TodayPage } from "./today/TodayPage";
export { StatsPage } from "./ledger/StatsPage";
