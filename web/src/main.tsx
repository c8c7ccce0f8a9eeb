import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./app/styles/index.css";
import { hasHostBridge } from "./app/bridge";
import { BootGate } from "./app/boot/BootGate";
import { installErrorHooks } from "./app/diagnostics/diagnostics-log";
import { RenderErrorBoundary } from "./app/frame/RenderErrorBoundary";

installErrorHooks();

// The browser build works offline through its service worker; the desktop serves every file
// itself and never registers one.
if (!hasHostBridge() && "serviceWorker" in navigator) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("/sw.js").catch(() => {
      // Without the worker the page still runs; it only loses its offline copy.
    });
  });
}

const root = document.getElementById("root");
if (!root) throw new Error("缺少 #root 挂载节点");

createRoot(root).render(
  <StrictMode>
    <RenderErrorBoundary>
      <BootGate />
    </RenderErrorBoundary>
  </StrictMode>,
);
