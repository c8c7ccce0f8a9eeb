// The sidebar's button that opens the assistant's panel; a pulsing dot while a reply runs.

import { Icon } from "../shared/kit";
import { chatStore, useChatStore } from "./chat-store";

export function AssistantTrigger() {
  const open = useChatStore((s) => s.open);
  const streaming = useChatStore((s) => s.streaming);
  return (
    <button
      type="button"
      className={open ? "assistant-trigger is-active" : "assistant-trigger"}
      title="AI 助手"
      aria-haspopup="dialog"
      aria-expanded={open}
      onClick={() => chatStore.getState().openPanel()}
    >
      <Icon name="sparkles" size={16} />
      <span>AI 助手</span>
      {streaming ? <span className="assistant-trigger__pulse" aria-hidden="true" /> : null}
    </button>
  );
}
