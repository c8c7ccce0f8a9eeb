// The assistant's side panel, laid over the application in the document body while the chat
// store's `open` is set: its header, and the set-up view or the chat below it.

import { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import { Icon } from "../shared/kit";
import { ChatView } from "./ChatView";
import { chatStore, useChatStore } from "./chat-store";
import { isAiConfigured } from "./providers";
import { SetupView } from "./SetupView";

function useClosingKeysAndScrollLock(open: boolean): void {
  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || document.querySelector(".modal-backdrop")) return;
      chatStore.getState().closePanel();
    };
    const savedOverflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      document.body.style.overflow = savedOverflow;
    };
  }, [open]);
}

export function AssistantPanel() {
  const open = useChatStore((s) => s.open);
  const setupView = useChatStore((s) => s.setupView);
  const config = useChatStore((s) => s.config);
  const hasMessages = useChatStore((s) => s.messages.length > 0);
  const [askClear, setAskClear] = useState(false);
  useClosingKeysAndScrollLock(open);
  if (!open) return null;

  const configured = isAiConfigured(config);
  const inSetup = setupView || !configured;
  const store = chatStore.getState;

  return createPortal(
    <div className="ai-layer">
      <div className="ai-scrim" aria-hidden="true" onClick={() => store().closePanel()} />
      <section className="ai-panel" role="dialog" aria-modal="true" aria-label="AI 助手">
        <header className="ai-head">
          <div className="ai-head__brand">
            <span className="ai-head__mark" aria-hidden="true">
              <Icon name="sparkles" size={18} />
            </span>
            <div className="ai-head__copy">
              <strong>AI 助手</strong>
              <span>
                <span
                  className={configured ? "ai-head__dot is-on" : "ai-head__dot"}
                  aria-hidden="true"
                />
                {inSetup ? "接口设置" : config.model.trim() !== "" ? config.model : "尚未配置模型"}
              </span>
            </div>
          </div>
          <div className="ai-head__actions">
            {!inSetup ? (
              <>
                <button
                  type="button"
                  title="接口设置"
                  aria-label="接口设置"
                  onClick={() => store().showSetup()}
                >
                  <Icon name="gear" size={16} />
                </button>
                <button
                  type="button"
                  title="清空对话"
                  aria-label="清空对话"
                  disabled={!hasMessages}
                  onClick={() => {
                    if (store().streaming) store().stop();
                    setAskClear(true);
                  }}
                >
                  <Icon name="trash" size={16} />
                </button>
              </>
            ) : null}
            <button
              type="button"
              title="关闭"
              aria-label="关闭 AI 助手"
              onClick={() => store().closePanel()}
            >
              <Icon name="x" size={16} />
            </button>
          </div>
        </header>
        {inSetup ? <SetupView /> : <ChatView askClear={askClear} setAskClear={setAskClear} />}
      </section>
    </div>,
    document.body,
  );
}
