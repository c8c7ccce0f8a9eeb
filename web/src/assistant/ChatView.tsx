// The chat face of the assistant's panel: the history with its action chips, the clear-chat
// question, the error bar, the confirmation bar of destructive actions and the composer.

import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { Icon } from "../shared/kit";
import { chatStore, useChatStore, type ChatAction, type ChatEntry } from "./chat-store";
import { renderMiniMarkdown } from "./markdown";
import { suggestionChips } from "./snapshot";

/** The `error` text inside a chip's error when that is JSON with one, else the error itself. */
export function chipErrorText(error: string | undefined): string {
  if (error === undefined) return "";
  try {
    const parsed: unknown = JSON.parse(error);
    if (typeof parsed === "object" && parsed !== null && "error" in parsed) {
      const inner = (parsed as { error: unknown }).error;
      if (typeof inner === "string") return inner;
    }
  } catch {
    // Not JSON: shown as it is.
  }
  return error;
}

function ActionChip({ action }: { action: ChatAction }) {
  const icon = action.status === "ok" ? "check" : action.status === "running" ? "refresh" : "x";
  return (
    <div className={`ai-action ai-action--${action.status}`}>
      <span
        className={action.status === "running" ? "ai-action__icon ai-spin" : "ai-action__icon"}
        aria-hidden="true"
      >
        <Icon name={icon} size={13} />
      </span>
      <span className="ai-action__copy">
        <strong>{action.label}</strong> {action.detail}
        {action.status === "error" ? (
          <span className="ai-action__note">{chipErrorText(action.error)}</span>
        ) : null}
        {action.status === "cancelled" ? (
          <span className="ai-action__note">已取消，未执行</span>
        ) : null}
      </span>
    </div>
  );
}

function Message({ entry, streamingHere }: { entry: ChatEntry; streamingHere: boolean }) {
  return (
    <div className={`ai-msg ai-msg--${entry.role}`}>
      {entry.role === "assistant" ? (
        <span className="ai-msg__avatar" aria-hidden="true">
          <Icon name="sparkles" size={13} />
        </span>
      ) : null}
      <div className="ai-msg__body">
        {entry.role === "user" ? (
          <p className="ai-msg__text">{entry.content}</p>
        ) : entry.content !== "" ? (
          renderMiniMarkdown(entry.content)
        ) : null}
        {entry.actions.length > 0 ? (
          <div className="ai-actions">
            {entry.actions.map((action) => (
              <ActionChip key={action.id} action={action} />
            ))}
          </div>
        ) : null}
        {entry.error !== undefined ? <p className="ai-msg__error">{entry.error}</p> : null}
        {streamingHere ? <span className="ai-caret" aria-hidden="true" /> : null}
      </div>
    </div>
  );
}

function TypingIndicator({ status }: { status: string }) {
  return (
    <div className="ai-msg ai-msg--assistant ai-typing">
      <span className="ai-msg__avatar" aria-hidden="true">
        <Icon name="sparkles" size={13} />
      </span>
      <span className="ai-typing__dots" aria-hidden="true">
        <i />
        <i />
        <i />
      </span>
      <span>{status !== "" ? status : "正在思考…"}</span>
    </div>
  );
}

const followDistance = 72;
const composerMaxHeight = 168;

export function ChatView({
  askClear,
  setAskClear,
}: {
  askClear: boolean;
  setAskClear: (ask: boolean) => void;
}) {
  const messages = useChatStore((s) => s.messages);
  const streaming = useChatStore((s) => s.streaming);
  const status = useChatStore((s) => s.status);
  const error = useChatStore((s) => s.error);
  const guard = useChatStore((s) => s.guard);
  const model = useChatStore((s) => s.config.model);
  const [draft, setDraft] = useState("");
  const listRef = useRef<HTMLDivElement>(null);
  const composerRef = useRef<HTMLTextAreaElement>(null);
  const follow = useRef(true);
  const store = chatStore.getState;

  useEffect(() => {
    const timer = window.setTimeout(() => composerRef.current?.focus(), 90);
    return () => window.clearTimeout(timer);
  }, []);

  useEffect(() => {
    const list = listRef.current;
    if (list && follow.current) list.scrollTop = list.scrollHeight;
  }, [messages, status, guard]);

  useEffect(() => {
    const box = composerRef.current;
    if (!box) return;
    box.style.height = "auto";
    box.style.height = `${Math.min(box.scrollHeight, composerMaxHeight)}px`;
  }, [draft]);

  const submit = (text: string) => {
    const trimmed = text.trim();
    if (trimmed === "" || streaming) return;
    setDraft("");
    follow.current = true;
    void store().send(trimmed);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    submit(draft);
  };

  const last = messages[messages.length - 1];
  const typing =
    streaming &&
    last !== undefined &&
    last.role === "assistant" &&
    last.content.trim() === "" &&
    last.actions.length === 0;
  const shown = typing ? messages.slice(0, -1) : messages;

  return (
    <div className="ai-chat">
      <div
        className="ai-chat__list"
        ref={listRef}
        onScroll={(event) => {
          const list = event.currentTarget;
          follow.current = list.scrollHeight - list.scrollTop - list.clientHeight <= followDistance;
        }}
      >
        {messages.length === 0 ? (
          <div className="ai-empty">
            <span className="ai-empty__mark" aria-hidden="true">
              <Icon name="sparkles" size={22} />
            </span>
            <h3>今天想调整什么？</h3>
            <p>
              我可以读取当前状态、跳转页面、筛选词库、建分组、改设置。改动会直接生效，也会在对话里留下记录。
            </p>
            <div className="ai-suggestions">
              {suggestionChips.map((text) => (
                <button
                  key={text}
                  type="button"
                  className="ai-suggestion"
                  onClick={() => submit(text)}
                >
                  {text}
                </button>
              ))}
            </div>
          </div>
        ) : (
          <>
            {shown.map((entry, index) => (
              <Message
                key={entry.id}
                entry={entry}
                streamingHere={
                  streaming &&
                  !typing &&
                  index === messages.length - 1 &&
                  entry.role === "assistant"
                }
              />
            ))}
            {typing ? <TypingIndicator status={status} /> : null}
          </>
        )}
      </div>

      {askClear ? (
        <div className="ai-confirm" role="alertdialog" aria-label="清空对话">
          <span>清空全部对话记录？此操作不可恢复。</span>
          <button type="button" className="ai-confirm__ghost" onClick={() => setAskClear(false)}>
            取消
          </button>
          <button
            type="button"
            className="ai-confirm__danger"
            onClick={() => {
              setAskClear(false);
              store().clearChat();
            }}
          >
            清空
          </button>
        </div>
      ) : null}

      {error !== null ? (
        <div className="ai-error ai-error--bar" role="alert">
          <span>{error}</span>
          <button type="button" aria-label="关闭错误提示" onClick={() => store().dismissError()}>
            <Icon name="x" size={13} />
          </button>
        </div>
      ) : null}

      {guard !== null ? (
        <div className="ai-guard" role="alertdialog" aria-label="确认执行敏感操作">
          <div className="ai-guard__copy">
            <strong>需要确认 · {guard.label}</strong>
            <p>{guard.impact}</p>
            <small>{guard.detail}</small>
          </div>
          <div className="ai-guard__actions">
            <button
              type="button"
              className="ai-guard__ghost"
              onClick={() => store().resolveGuard(false)}
            >
              取消
            </button>
            <button
              type="button"
              className="ai-guard__danger"
              onClick={() => store().resolveGuard(true)}
            >
              确认执行
            </button>
          </div>
        </div>
      ) : null}

      <div className="ai-composer">
        <div className="ai-composer__box">
          <textarea
            ref={composerRef}
            rows={1}
            aria-label="给 AI 助手发消息"
            placeholder={
              guard !== null
                ? "请先确认或取消上方的敏感操作"
                : "告诉我想做什么，例如：把每日目标改成 30"
            }
            disabled={guard !== null}
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
            onKeyDown={onKeyDown}
          />
          {streaming ? (
            <button
              type="button"
              className="ai-send ai-send--stop"
              aria-label="停止生成"
              title="停止生成"
              onClick={() => store().stop()}
            >
              <Icon name="stop" size={15} />
            </button>
          ) : (
            <button
              type="button"
              className="ai-send"
              aria-label="发送"
              title="发送"
              disabled={draft.trim() === ""}
              onClick={() => submit(draft)}
            >
              <Icon name="send" size={15} />
            </button>
          )}
        </div>
        <div className="ai-composer__meta">
          <span>
            {guard !== null
              ? "等待你确认敏感操作"
              : streaming
                ? status !== ""
                  ? status
                  : "正在处理…"
                : "Enter 发送 · Shift+Enter 换行"}
          </span>
          <span className="ai-composer__model">{model}</span>
        </div>
      </div>
    </div>
  );
}
