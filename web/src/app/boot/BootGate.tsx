// The root below the render-error boundary: boots the page once, then shows the router.

import { useEffect, useState, useSyncExternalStore } from "react";
import { settingsStore } from "../../settings/settings-store";
import { effectPlayer } from "../../sound/effect-player";
import { logDiagnostic } from "../../shared/diagnostics/diagnostics-log";
import { AppRouter } from "../frame/routes";
import { isDesktop, openStatus } from "../../shared/gateway";
import { errorMessage } from "../../shared/lib/error-message";
import { whenIdle } from "../../shared/lib/idle";
import { uiStore } from "../../shared/ui-store";
import { BootFailureScreen, BootLoadingScreen } from "../frame/BootScreens";
import { startDailyBackup } from "./daily-backup";
import { ensureSeedWords } from "./seed-import";
import { useAudioUnlock, useServiceSync } from "./service-sync";
import { useTabSync } from "./tab-sync";

export type BootState =
  { phase: "booting" } | { phase: "ready" } | { phase: "failed"; message: string };

export const bootFailureFallback = "本地数据库初始化失败";

/** The loading card, kept up to date with how far the store's first open has got. */
function BootingScreen() {
  const status = useSyncExternalStore(openStatus.subscribe, openStatus.get);
  return <BootLoadingScreen status={status} />;
}

export function BootGate() {
  const [state, setState] = useState<BootState>({ phase: "booting" });
  useServiceSync();
  useAudioUnlock();
  useTabSync();

  useEffect(() => {
    let unmounted = false;

    const boot = async () => {
      try {
        // Once the gate has unmounted, every later step is skipped.
        const seed = await ensureSeedWords();
        if (unmounted) return;
        await settingsStore.getState().load();
        if (unmounted) return;
        const ui = uiStore.getState();
        await ui.loadDatabasePath();
        if (unmounted) return;
        if (seed.seedWarning !== null) ui.setBootWarning(seed.seedWarning);
        const { soundEnabled, soundVolume } = settingsStore.getState().settings;
        effectPlayer.setEnabled(soundEnabled);
        effectPlayer.setVolume(soundVolume);
      } catch (failure) {
        if (unmounted) return;
        const message = errorMessage(failure, bootFailureFallback);
        logDiagnostic("boot", message, failure instanceof Error ? failure.stack : undefined);
        setState({ phase: "failed", message });
        return;
      }
      setState({ phase: "ready" });
      // The audio elements are made once the pages are up, one file's pool per idle moment: each
      // element starts a media pipeline, which would otherwise hold the page for a while.
      effectPlayer.preload(whenIdle);
      if (isDesktop) startDailyBackup(Date.now());
    };

    void boot();
    return () => {
      unmounted = true;
    };
  }, []);

  if (state.phase === "failed") return <BootFailureScreen message={state.message} />;
  if (state.phase === "booting") return <BootingScreen />;
  return <AppRouter />;
}
