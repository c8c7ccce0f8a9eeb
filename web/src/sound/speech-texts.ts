// The speech service's console warnings. The first names the component that lists the system
// voices; on Linux that is espeak-ng, not a Windows voice service, so it names none.

export const speechWarnings = {
  listVoicesFailed: "Quillpad 无法读取系统语音",
  speakFailed: "Quillpad 系统语音朗读失败",
} as const;
