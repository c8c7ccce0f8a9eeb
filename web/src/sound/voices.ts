// Which installed voice speaks: an English one, of the wished accent when there is one, local
// before remote, and US English before British English before any other.

/** What the choice needs of a voice; the platform's web voice objects have these fields too. */
export interface VoiceLike {
  lang: string;
  localService: boolean;
}

/** A voice of any back-end, as the speech service keeps it. */
export interface SpeechVoice extends VoiceLike {
  id: string;
  name: string;
}

const englishTag = /^en(?:[-_]|$)/i;
const usTag = /^en[-_]us/i;
const gbTag = /^en[-_]gb/i;

export function isEnglishLang(lang: string): boolean {
  return englishTag.test(lang);
}

export function chooseVoice<V extends VoiceLike>(
  voices: readonly V[],
  accent: string = "auto",
): V | null {
  const english = voices.filter((voice) => isEnglishLang(voice.lang));
  if (english.length === 0) return null;

  const accentTag = accent === "us" ? usTag : accent === "gb" ? gbTag : null;
  const ofAccent = accentTag ? english.filter((voice) => accentTag.test(voice.lang)) : english;
  const candidates = ofAccent.length > 0 ? ofAccent : english;

  const local = candidates.filter((voice) => voice.localService);
  const pool = local.length > 0 ? local : candidates;

  return (
    pool.find((voice) => usTag.test(voice.lang)) ??
    pool.find((voice) => gbTag.test(voice.lang)) ??
    pool[0] ??
    null
  );
}
