// The settings page's texts that name the platform under the page. This build runs in a
// WebKitGTK window and speaks through espeak-ng, so these name those; nothing else on the page
// names the host.

import type { SpeechBackend } from "../sound/speech-service";

/** The desktop host's name, as the environment badge and the About panel show it. */
export const desktopHostName = "WebKitGTK";
export const desktopHostMajorVersion = 2;

export const pronunciationTexts = {
  unsupported: "当前系统不支持语音朗读。",
  noVoice:
    "当前没有可用英文语音。请安装 espeak-ng 英文语音（Debian 软件包 espeak-ng），安装后重新启动程序。",
  systemVoice: "网页视图没有可用的英文语音，已自动改用系统语音（espeak-ng）。",
  ready: "在练习、词卡、词库与听写模式中显示朗读入口。",
} as const;

/** The pronunciation switch's description for the speech service's current state. */
export function pronunciationDescription(
  supported: boolean,
  available: boolean,
  backend: SpeechBackend | null,
): string {
  if (!supported) return pronunciationTexts.unsupported;
  if (!available) return pronunciationTexts.noVoice;
  if (backend === "sapi") return pronunciationTexts.systemVoice;
  return pronunciationTexts.ready;
}
