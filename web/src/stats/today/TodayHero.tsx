// The hero of the Today page: a motto that changes with every turn of the word slip, the ways
// into practice, and the slip itself.

import { useCallback, useState } from "react";
import { useNavigate } from "react-router-dom";
import { Button } from "../../shared/kit";
import type { Word } from "../../shared/records";
import { HeroSlip, mottos, nextMotto, pickMotto } from "../../word-kit/display";

export interface TodayHeroProps {
  words: readonly Word[];
  dueCount: number;
}

export function TodayHero({ words, dueCount }: TodayHeroProps) {
  const navigate = useNavigate();
  const [mottoIndex, setMottoIndex] = useState(() => pickMotto());
  const advanceMotto = useCallback(() => setMottoIndex((index) => nextMotto(index)), []);
  const openWord = useCallback(
    (id: string) => navigate(`/card/${encodeURIComponent(id)}`),
    [navigate],
  );
  const [first, second] = mottos[mottoIndex]!.lines;

  return (
    <section className="hero">
      <div>
        <p className="eyebrow">TYPEWRITER DRILL · 汉译英</p>
        <h2 className="hero__title" key={mottoIndex}>
          <span className="hero__title-line">{first}</span>
          <span className="hero__title-line">{second}</span>
        </h2>
        <p className="hero__lead">
          每一道题都由权重与记忆保持率共同抽取。答错会更快回来，答对会慢慢退场。
        </p>
        <div className="hero__actions">
          <Button variant="primary" size="lg" icon="enter" onClick={() => navigate("/study")}>
            开始练习
          </Button>
          <Button size="lg" icon="cards" onClick={() => navigate("/learn")}>
            翻卡学习
          </Button>
          <Button
            size="lg"
            icon="clock"
            disabled={dueCount <= 0}
            onClick={() => navigate("/study?mode=due")}
          >
            {"复习到期 "}
            {dueCount > 0 ? `· ${dueCount}` : null}
          </Button>
        </div>
        <p className="hero__hint">
          <kbd>Enter</kbd> 提交 · <kbd>Esc</kbd> 跳过 · <kbd>H</kbd> 再提示一个字母
        </p>
      </div>
      <HeroSlip words={words} onRotate={advanceMotto} onOpenWord={openWord} />
    </section>
  );
}
