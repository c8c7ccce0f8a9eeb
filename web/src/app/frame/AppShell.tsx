// The frame around every page: sidebar, the seed banner, the page itself, the notices and the
// assistant's panel layer.

import { Outlet } from "react-router-dom";
import { AssistantPanel } from "../../assistant";
import { Icon, ToastStack } from "../../shared/kit";
import { uiStore } from "../../shared/ui-store";
import { Sidebar } from "./Sidebar";
import { useRouteChange } from "./use-route-change";

function SeedBanner() {
  const warning = uiStore((state) => state.bootWarning);
  if (warning === null) return null;
  return (
    <div className="boot-banner" role="alert">
      <span className="boot-banner__tag">SEED</span>
      <span>{warning}</span>
      <button
        type="button"
        className="boot-banner__close"
        aria-label="关闭提示"
        onClick={() => uiStore.getState().setBootWarning(null)}
      >
        <Icon name="x" size={14} />
      </button>
    </div>
  );
}

export function AppShell() {
  const scrolled = useRouteChange();
  return (
    <div className={scrolled ? "app-shell is-scrolled" : "app-shell"}>
      <Sidebar />
      <main className="main-column">
        <SeedBanner />
        <Outlet />
      </main>
      <ToastStack />
      <AssistantPanel />
    </div>
  );
}
