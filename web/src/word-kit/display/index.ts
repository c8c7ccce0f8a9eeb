export {
  formatDate,
  formatDateTime,
  formatInterval,
  formatNextReview,
  formatPercent,
  formatWeight,
  percent,
} from "./formats";
export {
  mottos,
  newWordTag,
  nextMotto,
  pickMotto,
  resultTag,
  resultTags,
  type Motto,
} from "./mottos";
export { nextRolloverAt, useDayRollover } from "./use-day-rollover";
export { useSpeechAvailable, useSpeechBackend } from "./speech-hooks";
export { SpeakButton, type SpeakButtonProps, type SpeakButtonVariant } from "./SpeakButton";
export { HeroSlip, pickSlipWord, slipRotationMs, type HeroSlipProps } from "./HeroSlip";
