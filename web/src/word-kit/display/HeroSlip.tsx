// The Today page's word slip: one word of the book typed out on a paper slip, changing to
// another every 10 s.

import { useEffect, useState } from "react";
import { Icon } from "../../shared/kit";
import type { Word } from "../../shared/records";
import { speechService } from "../../sound/speech-service";
import { randomItem, type RandomSource } from "../../shared/lib/random";
import { formatWeight } from "./formats";
import { resultTag } from "./mottos";
import { SpeakButton } from "./SpeakButton";

export const slipRotationMs = 10_000;

const shownMeanings = 3;
const compactAbove = 12;
const tinyAbove = 18;

/** A random word's id other than the excluded one (any word when that leaves none). */
export function pickSlipWord(
  words: readonly Word[],
  excludedId: string | null,
  random: RandomSource = Math.random,
): string | null {
  if (words.length === 0) return null;
  const others = words.filter((word) => word.id !== excludedId);
  return randomItem(others.length > 0 ? others : words, random)?.id ?? null;
}

function typeSizeClass(length: number): string {
  if (length > tinyAbove) return "slip-type slip-type--tiny";
  if (length > compactAbove) return "slip-type slip-type--compact";
  return "slip-type";
}

export interface HeroSlipProps {
  words: readonly Word[];
  onRotate: () => void;
  onOpenWord?: (id: string) => void;
}

export function HeroSlip({ words, onRotate, onOpenWord }: HeroSlipProps) {
  const [currentId, setCurrentId] = useState<string | null>(() => pickSlipWord(words, null));

  // A new list keeps the word on the slip while it is still there.
  useEffect(() => {
    setCurrentId((id) =>
      id !== null && words.some((word) => word.id === id) ? id : pickSlipWord(words, null),
    );
  }, [words]);

  useEffect(() => {
    if (words.length === 0) return;
    const timer = setInterval(() => {
      if (words.length > 1) setCurrentId((id) => pickSlipWord(words, id));
      onRotate();
    }, slipRotationMs);
    return () => clearInterval(timer);
  }, [words, onRotate]);

  // Whatever was being spoken belonged to the previous word.
  useEffect(() => () => speechService.stop(), [currentId]);

  const index = currentId === null ? -1 : words.findIndex((word) => word.id === currentId);
  const word = index < 0 ? undefined : words[index];
  if (!word) {
    return (
      <div className="hero__slip hero__slip--pending">
        <p>正在抽取词卡…</p>
      </div>
    );
  }

  const letters = Array.from(word.word);
  return (
    <div className="slip-scene">
      <article className="hero__slip" key={word.id}>
        <div className="slip-head">
          <span>No. {String(Math.max(1, index + 1)).padStart(3, "0")}</span>
          <span>VOCABULARY</span>
        </div>
        <p className="slip-label">中文释义</p>
        <p className="slip-meaning">{word.meanings.slice(0, shownMeanings).join("；")}</p>
        <div className={typeSizeClass(letters.length)} aria-label={word.word}>
          {letters.map((letter, position) =>
            letter === " " ? (
              <span key={position} className="slip-space" />
            ) : (
              <span key={position}>{letter}</span>
            ),
          )}
          <span className="slip-cursor" aria-hidden="true">
            ▌
          </span>
        </div>
        <div className="slip-rule" />
        <div className="slip-foot">
          <span>
            weight {formatWeight(word.weight)} · {word.attemptCount} 次
          </span>
          <span>{resultTag(word.lastResult)}</span>
        </div>
      </article>
      <div className="slip-actions">
        <SpeakButton text={word.word} label="朗读单词" ariaLabel={`朗读 ${word.word}`} showLabel />
        {onOpenWord ? (
          <button
            type="button"
            className="slip-open"
            aria-label={`打开 ${word.word} 的词卡`}
            onClick={() => onOpenWord(word.id)}
          >
            <span>打开这张词卡</span>
            <Icon name="arrow-right" size={16} />
          </button>
        ) : null}
      </div>
    </div>
  );
}
