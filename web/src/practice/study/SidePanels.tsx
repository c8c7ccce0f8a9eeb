// Beside the sheet: this session's figures and the keys.

import { formatPercent } from "../../word-kit/display";
import type { StudyMode } from "../study-modes";

export interface SidePanelsProps {
  mode: StudyMode;
  answeredCount: number;
  accuracy: number;
  streak: number;
  wrongCount: number;
  speechReady: boolean;
}

export function SidePanels(props: SidePanelsProps) {
  const figures: [string, string][] = [
    ["已作答", String(props.answeredCount)],
    ["正确率", formatPercent(props.accuracy)],
    ["连击", String(props.streak)],
    ["错题", String(props.wrongCount)],
  ];
  const keys: [string, string][] = [
    ["Enter", "提交 / 下一题"],
    ["Esc", "跳过当前题"],
    ["H", "额外提示（输入框外）"],
    ["/", "聚焦答案框"],
  ];
  if (props.speechReady) keys.push(["S", "重播读音 · 或 Ctrl+Space"]);

  return (
    <aside className="study-aside">
      <section className="session-panel">
        <div className="eyebrow">THIS SESSION</div>
        <dl className="session-stats">
          {figures.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        <hr className="session-rule" />
        <p className="session-note">
          {props.mode === "wrong"
            ? "错题重练按本轮快照逐个过一遍，每个词只出现一次；答错与跳过的词会记入完成汇总。"
            : "题目按“权重 × 遗忘系数 × 到期系数”抽取；最近 3 题会短暂冷却。"}
        </p>
      </section>
      <section className="shortcut-panel">
        <div className="eyebrow">KEYS</div>
        <dl>
          {keys.map(([key, meaning]) => (
            <div key={key}>
              <dt>
                <kbd>{key}</kbd>
              </dt>
              <dd>{meaning}</dd>
            </div>
          ))}
        </dl>
      </section>
    </aside>
  );
}
