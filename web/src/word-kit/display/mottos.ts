// The Today page's two-line mottos, their random choice, and the result tags of the word slip.

import type { ReviewResult } from "../../shared/records";
import type { RandomSource } from "../../shared/lib/random";

export interface Motto {
  lines: readonly [string, string];
}

const mottoLines: ReadonlyArray<readonly [string, string]> = [
  ["把遗忘，", "交给曲线。"],
  ["纸会泛黄，", "字仍发亮。"],
  ["风翻过书页，", "时间记住你。"],
  ["灯火可亲，", "字句可温。"],
  ["一词一世界，", "一页一浮生。"],
  ["落笔有声，", "遗忘无痕。"],
  ["山河远阔，", "词语可渡。"],
  ["晨光落纸上，", "词语开始生长。"],
  ["光阴缓慢，", "字句锋利。"],
  ["以字为舟，", "渡过遗忘。"],
  ["读书是，", "与时间对坐。"],
  ["纸上得来，", "心上生根。"],
  ["岁月不居，", "笔墨常青。"],
  ["每个新词，", "都是远方来信。"],
  ["把陌生写下，", "把熟悉留住。"],
  ["记忆缓慢，", "值得耐心。"],
  ["反复是，", "最温柔的记忆术。"],
  ["今日之字，", "来日之桥。"],
  ["与词相对，", "如与灯坐。"],
  ["词里有路，", "路通远方。"],
  ["字句无声，", "心里点灯。"],
  ["不积跬步，", "无以至千里。"],
  ["纸上二三字，", "抵得过遗忘。"],
  ["慢字入心，", "快词过眼。"],
  ["眼过千遍，", "不如手过一遍。"],
  ["记性靠不住，", "纸笔最诚实。"],
  ["与其怨忘性，", "不如多写一行。"],
  ["时间会拿走，", "笔会留下。"],
  ["词是时间的锚，", "一字一句地沉。"],
  ["把词读薄，", "把日子读厚。"],
  ["灯下三个词，", "胜过半宿空想。"],
  ["字写在纸上，", "路长在脚下。"],
  ["每一次默写，", "都是和时间握手。"],
  ["一字一呼吸，", "一页一日落。"],
  ["词语是火种，", "复习是添柴。"],
  ["慢读一遍，", "胜过快翻十页。"],
  ["记忆如草木，", "需时时浇灌。"],
  ["心有所往，", "词有所归。"],
  ["旧纸新墨，", "皆不负人。"],
  ["字在纸上，", "人在词里。"],
  ["以词为灯，", "照见来路。"],
  ["岁月有痕，", "字句有光。"],
  ["愿你所读，", "终成你说。"],
  ["日拱一卒，", "功不唐捐。"],
];

export const mottos: readonly Motto[] = mottoLines.map((lines) => ({ lines }));

const highestDraw = 0.999999;

function draw(random: RandomSource): number {
  const value = random();
  return Number.isNaN(value) ? 0 : Math.min(Math.max(value, 0), highestDraw);
}

export function pickMotto(random: RandomSource = Math.random): number {
  return Math.floor(draw(random) * mottos.length);
}

/** A random motto index other than the given one (folded into range first). */
export function nextMotto(index: number, random: RandomSource = Math.random): number {
  const count = mottos.length;
  const whole = Number.isFinite(index) ? Math.trunc(index) : 0;
  const current = ((whole % count) + count) % count;
  return (current + 1 + Math.floor(draw(random) * (count - 1))) % count;
}

export const resultTags: Readonly<Record<ReviewResult, string>> = {
  correct: "// correct",
  correct_with_hint: "// hinted",
  wrong: "// retry",
  skipped: "// skipped",
};

export const newWordTag = "// new";

/** The slip's tag for a word's last result; a word never answered is new. */
export function resultTag(lastResult: ReviewResult | null | undefined): string {
  return lastResult ? resultTags[lastResult] : newWordTag;
}
