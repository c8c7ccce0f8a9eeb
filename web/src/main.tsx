import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./shared/styles/index.css";
import { connectAssistant } from "./app/boot/assistant-seams";
import { BootGate } from "./app/boot/BootGate";
import { registerServiceWorker } from "./app/boot/service-worker";
import { installErrorHooks } from "./shared/diagnostics/diagnostics-log";
import { RenderErrorBoundary } from "./app/frame/RenderErrorBoundary";
import { isDesktop } from "./shared/gateway";

installErrorHooks();
connectAssistant();
registerServiceWorker(isDesktop);

const root = document.getElementById("root");
if (!root) throw new Error("缺少 #root 挂载节点");

createRoot(root).render(
  <StrictMode>
    <RenderErrorBoundary>
      <BootGate />
    </RenderErrorBoundary>
  </StrictMode>,
);
