// The mode chooser: endless practice, the due words, or dictation, with the pools' figures.

import type { ReactNode } from "react";
import { useNavigate } from "react-router-dom";
import { Button, Icon, type IconName } from "../../shared/kit";
import { formatNextReview } from "../../word-kit/display";
import type { StudyMode } from "../study-modes";
import { StudyHeader } from "./StudyHeader";

export interface PoolFigures {
  practice: number;
  dictation: number;
  dueNow: number;
  /** The earliest later review time in the practice pool, or null. */
  nextDue: number | null;
  /** The time the figures were taken. */
  takenAt: number;
}

export interface ModeChooserProps {
  figures: PoolFigures;
  speechReady: boolean;
  /** Shows "返回当前练习" while a card is on the desk. */
  onReturn: (() => void) | null;
  onChoose: (mode: StudyMode) => void;
}

interface OptionProps {
  modifier?: string;
  muted?: boolean;
  icon: IconName;
  title: string;
  eyebrow: string;
  copy: string;
  stats: [string, ReactNode][];
  cta: ReactNode;
  ctaIcon: IconName;
  disabled: boolean;
  onChoose: () => void;
}

function ModeOption(props: OptionProps) {
  const classes = ["mode-option"];
  if (props.modifier) classes.push(`mode-option--${props.modifier}`);
  if (props.muted) classes.push("is-muted");
  return (
    <article className={classes.join(" ")}>
      <div className="mode-option__head">
        <span className="mode-option__icon">
          <Icon name={props.icon} size={20} />
        </span>
        <div>
          <div className="mode-option__eyebrow">{props.eyebrow}</div>
          <h3>{props.title}</h3>
        </div>
      </div>
      <p className="mode-option__copy">{props.copy}</p>
      <dl className="mode-option__stats">
        {props.stats.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <Button
        variant="primary"
        className="mode-option__cta"
        icon={props.ctaIcon}
        disabled={props.disabled}
        onClick={props.onChoose}
      >
        {props.cta}
      </Button>
    </article>
  );
}

function poolWarning(practice: number, dictation: number): string | null {
  if (practice === 0 && dictation === 0) {
    return "练习池和听写池都没有可用单词。请到词库勾选单词，或启用单词所在的分组。";
  }
  if (practice === 0) return "练习池没有选中单词；听写池可独立使用。";
  if (dictation === 0) return "听写池没有选中单词；练习池不受影响。";
  return null;
}

export function ModeChooser({ figures, speechReady, onReturn, onChoose }: ModeChooserProps) {
  const navigate = useNavigate();
  const { practice, dictation, dueNow, nextDue } = figures;
  const warning = poolWarning(practice, dictation);
  const dictationCta = !speechReady
    ? "需要可用英文语音"
    : dictation === 0
      ? "听写池没有选中单词"
      : "进入听写模式";

  return (
    <div className="page page-enter">
      <StudyHeader title="练习模式" subtitle="选择今天的练习节奏" />
      <section className="mode-chooser">
        <div className="mode-chooser__head">
          <div className="eyebrow">PRACTICE MODE · 练习方式</div>
          <h1>今天怎么练？</h1>
          {onReturn ? (
            <Button icon="arrow-left" onClick={onReturn}>
              返回当前练习
            </Button>
          ) : null}
        </div>
        <p className="mode-chooser__lead">
          三种练法随时可换。练习池共用一套权重与遗忘曲线，听写池独立勾选、独立计算；当前练习池{" "}
          {practice} 个词（{dueNow} 个到期），听写池 {dictation} 个词。
        </p>
        <div className="mode-chooser__grid">
          <ModeOption
            icon="target"
            title="无尽模式"
            eyebrow="ENDLESS · 一直出题"
            copy="按权重随机抽词，一题接一题，没有终点。答错或久未复习的词权重更高，会更早回到题面。"
            stats={[
              ["可练习", `${practice} 个词`],
              ["结束条件", "手动离开"],
            ]}
            cta="进入无尽模式"
            ctaIcon="arrow-right"
            disabled={practice === 0}
            onChoose={() => onChoose("all")}
          />
          <ModeOption
            modifier="due"
            muted={dueNow === 0}
            icon="clock"
            title="复习临期"
            eyebrow="REVIEW DUE · 清掉到期"
            copy="只抽已经到复习时间的单词，清完就结束。适合先把今天该复习的欠账补齐，再决定要不要加练。"
            stats={[
              ["已到期", `${dueNow} 个词`],
              ["下次到期", nextDue === null ? "—" : formatNextReview(nextDue, figures.takenAt)],
            ]}
            cta={dueNow > 0 ? `开始复习 · ${dueNow}` : "暂无到期单词"}
            ctaIcon="clock"
            disabled={dueNow === 0}
            onChoose={() => onChoose("due")}
          />
          <ModeOption
            modifier="dictation"
            muted={!speechReady || dictation === 0}
            icon="sound"
            title="听写模式"
            eyebrow="DICTATION · 听音拼写"
            copy="不显示中文释义，自动播放单词读音，只凭耳朵拼出英文。听写池单独勾选，权重与复习节奏独立记录，不会影响练习进度。"
            stats={[
              ["可听写", `${dictation} 个词`],
              ["读音", speechReady ? "自动播放" : "不可用"],
            ]}
            cta={dictationCta}
            ctaIcon="sound"
            disabled={!speechReady || dictation === 0}
            onChoose={() => onChoose("dictation")}
          />
        </div>
        {!speechReady ? (
          <div className="mode-chooser__note">
            <p>听写模式需要系统英文语音，并开启设置中的「单词朗读」。</p>
            <Button size="sm" onClick={() => navigate("/settings")}>
              去声音设置
            </Button>
          </div>
        ) : null}
        {warning ? (
          <div className="mode-chooser__warning">
            <p>{warning}</p>
            <Button size="sm" onClick={() => navigate("/words")}>
              去词库
            </Button>
          </div>
        ) : null}
      </section>
    </div>
  );
}
