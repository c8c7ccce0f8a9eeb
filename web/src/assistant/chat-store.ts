// The assistant's store: the panel, the set-up view with the configuration being edited, the chat
// history with its action chips, and the turn that turns one user message into up to four model
// calls with tool calls between them, waiting for the learner's confirmation before destructive
// actions. It also moves the key into the system key store at start.

import { create } from "zustand";
import { hasHostBridge } from "../shared/bridge";
import { latestCalls } from "../shared/lib/latest";
import { wordBookStore } from "../wordbook/wordbook-store";
import { executeTool } from "./executor";
import {
  acceptDisclosure,
  chatCompletionsUrl,
  chatKey,
  hasAiConfig,
  isAiConfigured,
  isDisclosureAccepted,
  loadAiConfig,
  loadApiKey,
  sanitizeAiConfig,
  saveAiConfig,
  saveApiKey,
  type AiConfig,
} from "./providers";
import { buildSystemMessage } from "./snapshot";
import type { ToolCall } from "./stream";
import { cutText } from "./text";
import {
  buildImpactPreview,
  describeToolCall,
  isReadOnlyTool,
  needsConfirmation,
} from "./tool-chips";
import { aiToolDefinitions } from "./tools";
import { chatCompletion, listModels, testAiConnection, type ChatMessage } from "./transport";

export type ChatRole = "user" | "assistant";
export type ActionStatus = "running" | "ok" | "error" | "cancelled";

export interface ChatAction {
  id: string;
  tool: string;
  label: string;
  detail: string;
  status: ActionStatus;
  error?: string;
}

export interface ChatEntry {
  id: string;
  role: ChatRole;
  content: string;
  actions: ChatAction[];
  error?: string;
  createdAt: number;
}

export interface ConfirmGuard {
  id: string;
  tool: string;
  label: string;
  detail: string;
  impact: string;
}

export interface ConnectionState {
  status: "idle" | "testing" | "ok" | "error";
  message: string;
}

export interface ModelListState {
  status: "idle" | "loading" | "ok" | "error";
  models: string[];
  message: string;
}

export const maxToolRounds = 4;
export const maxMessageChars = 6000;
export const storedEntryLimit = 40;
export const resentEntryLimit = 14;
export const toolResultChars = 20_000;

export const chatTexts = {
  thinking: "正在思考…",
  continuing: "正在继续处理…",
  generating: "正在生成…",
  stopped: "已停止生成",
  stoppedEntry: "已停止生成。",
  noContent: "模型没有返回内容，请稍后重试。",
  notConfigured: "请先配置模型接口",
  disclosureFirst: "请先阅读并确认使用说明",
  noModel: "请填写模型名称",
  failed: "AI 助手出错了",
  declined: "用户取消了该操作，未执行",
  fetchingModels: "正在从上游获取模型…",
  testing: "正在连接模型…",
} as const;

let idCounter = 0;

export function nextEntryId(prefix: string): string {
  idCounter += 1;
  return `${prefix}_${Date.now()}_${idCounter}`;
}

export function chatErrorText(failure: unknown): string {
  if (failure instanceof Error && failure.message !== "") return failure.message;
  if (typeof failure === "string" && failure !== "") return failure;
  return chatTexts.failed;
}

// ---- history --------------------------------------------------------------------------------

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function loadChatHistory(): ChatEntry[] {
  let parsed: unknown;
  try {
    const stored = localStorage.getItem(chatKey);
    if (stored === null) return [];
    parsed = JSON.parse(stored);
  } catch {
    return [];
  }
  if (!Array.isArray(parsed)) return [];
  const now = Date.now();
  const entries: ChatEntry[] = [];
  for (const item of parsed) {
    if (!isObject(item) || typeof item.content !== "string") continue;
    if (item.role !== "user" && item.role !== "assistant") continue;
    const entry: ChatEntry = {
      id: typeof item.id === "string" ? item.id : nextEntryId("entry"),
      role: item.role,
      content: cutText(item.content, maxMessageChars),
      actions: Array.isArray(item.actions)
        ? (item.actions.filter((a) => isObject(a) && typeof a.label === "string") as ChatAction[])
        : [],
      createdAt: typeof item.createdAt === "number" ? item.createdAt : now,
    };
    if (typeof item.error === "string") entry.error = item.error;
    entries.push(entry);
  }
  return entries.slice(-storedEntryLimit);
}

export function saveChatHistory(entries: readonly ChatEntry[]): void {
  const kept = entries
    .slice(-storedEntryLimit)
    .map((entry) => ({ ...entry, content: cutText(entry.content, maxMessageChars) }));
  try {
    localStorage.setItem(chatKey, JSON.stringify(kept));
  } catch {
    // The history is a convenience; the chat goes on without it.
  }
}

export function historyForRequest(entries: readonly ChatEntry[]): ChatMessage[] {
  return entries
    .filter((entry) => entry.content.trim() !== "")
    .slice(-resentEntryLimit)
    .map((entry) => ({ role: entry.role, content: cutText(entry.content, maxMessageChars) }));
}

// ---- the store ------------------------------------------------------------------------------

export interface ChatState {
  open: boolean;
  setupView: boolean;
  config: AiConfig;
  /** The key lives in the system key store. */
  secureKeys: boolean;
  /** The desktop could not use the system key store: the key lives in memory for this run. */
  keyInMemory: boolean;
  secretReady: boolean;
  disclosureAccepted: boolean;
  messages: ChatEntry[];
  streaming: boolean;
  status: string;
  error: string | null;
  guard: ConfirmGuard | null;
  connection: ConnectionState;
  modelList: ModelListState;

  openPanel: () => void;
  closePanel: () => void;
  showSetup: () => void;
  hideSetup: () => Promise<void>;
  /** Back to the chat without saving anything. */
  leaveSetup: () => void;
  updateConfig: (patch: Partial<AiConfig>) => void;
  resetConfig: () => void;
  ackDisclosure: () => void;
  fetchModels: () => Promise<void>;
  testConnection: () => Promise<void>;
  clearChat: () => void;
  stop: () => void;
  dismissError: () => void;
  resolveGuard: (accepted: boolean) => void;
  send: (text: string) => Promise<void>;
}

const idleConnection: ConnectionState = { status: "idle", message: "" };
const idleModels: ModelListState = { status: "idle", models: [], message: "" };

/** The state a fresh page starts with. */
export function initialChatState() {
  const desktop = hasHostBridge();
  return {
    open: false,
    setupView: !hasAiConfig(),
    config: loadAiConfig(),
    secureKeys: desktop,
    keyInMemory: false,
    secretReady: !desktop,
    disclosureAccepted: isDisclosureAccepted(),
    messages: loadChatHistory(),
    streaming: false,
    status: "",
    error: null,
    guard: null,
    connection: idleConnection,
    modelList: idleModels,
  } satisfies Partial<ChatState>;
}

interface PendingConfirmation {
  resolve: (accepted: boolean) => void;
}

/** The running turn: its abort controller and the confirmation it waits for. */
interface Turn {
  controller: AbortController;
  pending: PendingConfirmation | null;
}

let running: Turn | null = null;
let keyMigration: Promise<void> | null = null;

// A connection test answers for the configuration it was started with, and a model list for the
// address and key it was fetched with. Each shows its result only while it is the latest of its
// kind and what it answers has not changed since; a late answer changes nothing.
const connectionTests = latestCalls();
const modelFetches = latestCalls();

export const chatStore = create<ChatState>()((set, get) => {
  const isRunning = (turn: Turn) => running === turn;

  /** Changes one entry; an entry that is gone (the chat was cleared) is left alone. */
  const patchEntry = (id: string, change: (entry: ChatEntry) => ChatEntry) =>
    set((state) =>
      state.messages.some((entry) => entry.id === id)
        ? { messages: state.messages.map((entry) => (entry.id === id ? change(entry) : entry)) }
        : state,
    );

  const addAction = (entryId: string, action: ChatAction) =>
    patchEntry(entryId, (entry) => ({ ...entry, actions: [...entry.actions, action] }));

  const patchAction = (entryId: string, actionId: string, change: Partial<ChatAction>) =>
    patchEntry(entryId, (entry) => ({
      ...entry,
      actions: entry.actions.map((a) => (a.id === actionId ? { ...a, ...change } : a)),
    }));

  /** Sets shared state only while this turn is the running one. */
  const setFor = (turn: Turn, partial: Partial<ChatState>) => {
    if (isRunning(turn)) set(partial);
  };

  const waitForConfirmation = (turn: Turn, guard: ConfirmGuard) =>
    new Promise<boolean>((resolve) => {
      turn.pending = { resolve };
      setFor(turn, { guard, status: `等待确认：${guard.label}` });
    });

  /** Carries out one tool call and answers the model with its result. */
  async function runToolCall(
    turn: Turn,
    entryId: string,
    call: ToolCall,
    messages: ChatMessage[],
  ): Promise<"done" | "aborted"> {
    const answer = (content: string) =>
      messages.push({
        role: "tool",
        tool_call_id: call.id,
        name: call.name,
        content: cutText(content, toolResultChars),
      });
    const readOnly = isReadOnlyTool(call.name);
    const chip = describeToolCall(call);
    if (!readOnly && get().config.confirmDestructive && needsConfirmation(call)) {
      const preview = buildImpactPreview(call);
      if ("error" in preview) {
        addAction(entryId, {
          id: nextEntryId("action"),
          tool: call.name,
          ...chip,
          status: "error",
          error: preview.error,
        });
        answer(JSON.stringify({ ok: false, error: preview.error }));
        return "done";
      }
      const accepted = await waitForConfirmation(turn, {
        id: nextEntryId("guard"),
        tool: call.name,
        ...preview.preview,
      });
      if (turn.controller.signal.aborted) return "aborted";
      if (!accepted) {
        addAction(entryId, {
          id: nextEntryId("action"),
          tool: call.name,
          ...chip,
          status: "cancelled",
        });
        answer(JSON.stringify({ ok: false, cancelled: true, error: chatTexts.declined }));
        return "done";
      }
    }
    let actionId: string | null = null;
    if (!readOnly) {
      actionId = nextEntryId("action");
      addAction(entryId, { id: actionId, tool: call.name, ...chip, status: "running" });
      setFor(turn, { status: `正在执行：${chip.label}` });
    }
    const result = await executeTool(call);
    if (actionId !== null) {
      patchAction(
        entryId,
        actionId,
        result.ok ? { status: "ok" } : { status: "error", error: result.content },
      );
    }
    answer(result.content);
    return "done";
  }

  async function runTurn(turn: Turn, text: string, history: ChatEntry[], entryId: string) {
    const { signal } = turn.controller;
    try {
      try {
        await wordBookStore.getState().load();
      } catch {
        // The snapshot then shows the word book as last loaded.
      }
      const messages: ChatMessage[] = [
        { role: "system", content: await buildSystemMessage() },
        ...historyForRequest(history),
        { role: "user", content: text },
      ];
      let kept = "";
      for (let round = 0; round < maxToolRounds && !signal.aborted; round += 1) {
        setFor(turn, { status: round === 0 ? chatTexts.thinking : chatTexts.continuing });
        const before = kept;
        const result = await chatCompletion({
          config: get().config,
          messages,
          tools: aiToolDefinitions,
          signal,
          onContent: (content) => {
            setFor(turn, { status: chatTexts.generating });
            patchEntry(entryId, (entry) => ({ ...entry, content: before + content }));
          },
        });
        if (result.cancelled) {
          setFor(turn, { status: chatTexts.stopped });
          break;
        }
        if (result.content !== "") {
          kept = kept === "" ? result.content : `${kept}\n\n${result.content}`;
          const shown = kept;
          patchEntry(entryId, (entry) => ({ ...entry, content: shown }));
        }
        const assistantMessage: ChatMessage = { role: "assistant", content: result.content };
        if (result.toolCalls.length > 0) {
          assistantMessage.tool_calls = result.toolCalls.map((call) => ({
            id: call.id,
            type: "function",
            function: { name: call.name, arguments: call.arguments === "" ? "{}" : call.arguments },
          }));
        }
        messages.push(assistantMessage);
        if (result.toolCalls.length === 0) break;
        for (const call of result.toolCalls) {
          if (signal.aborted) break;
          if ((await runToolCall(turn, entryId, call, messages)) === "aborted") break;
        }
      }
      setFor(turn, { status: signal.aborted ? chatTexts.stopped : "" });
      patchEntry(entryId, (entry) =>
        entry.content === "" && entry.actions.length === 0
          ? { ...entry, content: signal.aborted ? chatTexts.stoppedEntry : chatTexts.noContent }
          : entry,
      );
    } catch (failure) {
      const message = chatErrorText(failure);
      setFor(turn, { status: "", error: message });
      patchEntry(entryId, (entry) => ({ ...entry, error: message }));
    } finally {
      if (isRunning(turn)) {
        running = null;
        set({ streaming: false, guard: null });
        saveChatHistory(get().messages);
      }
    }
  }

  return {
    ...initialChatState(),

    openPanel: () => {
      const { config } = get();
      set({ open: true, error: null });
      if (!hasAiConfig() || !isAiConfigured(config)) set({ setupView: true });
    },
    closePanel: () => set({ open: false }),
    showSetup: () => {
      connectionTests.expire();
      set({ setupView: true, connection: idleConnection });
    },

    hideSetup: async () => {
      const { config } = get();
      try {
        chatCompletionsUrl(config.baseUrl);
        if (config.model.trim() === "") throw new Error(chatTexts.noModel);
      } catch (error) {
        set({ error: chatErrorText(error) });
        return;
      }
      await ensureKeyReady();
      // The form may change while the key is got ready or saved (the key store may wait for the
      // keyring to be unlocked). An edit is stored already; the save then starts over with the
      // form as it now stands, so the older copy never goes over it.
      if (get().config !== config) return get().hideSetup();
      try {
        if (get().secureKeys) {
          await saveApiKey(config.apiKey.trim());
          if (get().config !== config) return get().hideSetup();
          saveAiConfig(config, { includeApiKey: false });
        } else {
          saveAiConfig(config, { includeApiKey: !hasHostBridge() });
        }
      } catch (error) {
        set({ error: chatErrorText(error) });
        return;
      }
      set({ setupView: false, error: null });
    },

    leaveSetup: () => set({ setupView: false, error: null }),

    updateConfig: (patch) => {
      const config = sanitizeAiConfig({ ...get().config, ...patch });
      const touchesAddress = "baseUrl" in patch || "apiKey" in patch;
      connectionTests.expire();
      if (touchesAddress) modelFetches.expire();
      set({
        config,
        connection: idleConnection,
        ...(touchesAddress ? { modelList: idleModels } : {}),
      });
      try {
        // The desktop never writes the key into local storage.
        saveAiConfig(config, { includeApiKey: !hasHostBridge() });
      } catch (error) {
        set({ error: chatErrorText(error) });
      }
    },

    resetConfig: () => {
      const stored = loadAiConfig();
      // On the desktop the stored configuration has no key; the one in memory stays.
      const config = hasHostBridge() ? { ...stored, apiKey: get().config.apiKey } : stored;
      connectionTests.expire();
      modelFetches.expire();
      set({ config, connection: idleConnection, modelList: idleModels });
    },

    ackDisclosure: () => {
      acceptDisclosure();
      set({ disclosureAccepted: true });
    },

    fetchModels: async () => {
      if (get().modelList.status === "loading") return;
      const current = modelFetches.begin();
      set((state) => ({
        modelList: {
          status: "loading",
          models: state.modelList.models,
          message: chatTexts.fetchingModels,
        },
      }));
      await ensureKeyReady();
      if (!current()) return;
      let modelList: ModelListState;
      try {
        const models = await listModels(get().config);
        modelList = {
          status: "ok",
          models,
          message: `已获取 ${models.length} 个模型，点击即可填入`,
        };
      } catch (error) {
        modelList = { status: "error", models: [], message: chatErrorText(error) };
      }
      if (current()) set({ modelList });
    },

    testConnection: async () => {
      await ensureKeyReady();
      const current = connectionTests.begin();
      const { config } = get();
      if (!isAiConfigured(config)) {
        set({ connection: { status: "error", message: "请先填写接口地址和模型名称" } });
        return;
      }
      set({ connection: { status: "testing", message: chatTexts.testing } });
      let connection: ConnectionState;
      try {
        const { latency, reply } = await testAiConnection(config);
        connection = { status: "ok", message: `连接成功 · ${latency} ms · 模型回复「${reply}」` };
      } catch (error) {
        connection = { status: "error", message: chatErrorText(error) };
      }
      if (current()) set({ connection });
    },

    clearChat: () => {
      const turn = running;
      running = null;
      turn?.controller.abort();
      saveChatHistory([]);
      set({ messages: [], streaming: false, status: "", error: null, guard: null });
      turn?.pending?.resolve(false);
      if (turn) turn.pending = null;
    },

    stop: () => {
      const turn = running;
      if (!turn) return;
      const pending = turn.pending;
      turn.pending = null;
      if (pending) {
        set({ guard: null });
        pending.resolve(false);
      }
      turn.controller.abort();
    },

    dismissError: () => set({ error: null }),

    resolveGuard: (accepted) => {
      const pending = running?.pending ?? null;
      if (running) running.pending = null;
      set({ guard: null });
      pending?.resolve(accepted);
    },

    send: async (raw) => {
      const text = raw.trim();
      if (text === "" || get().streaming || running !== null) return;
      // The turn is taken before anything is awaited, so a second quick send finds it.
      const turn: Turn = { controller: new AbortController(), pending: null };
      running = turn;
      await ensureKeyReady();
      if (!isRunning(turn)) return;
      const refuse = (error: string) => {
        running = null;
        set({ setupView: true, error });
      };
      if (!isAiConfigured(get().config)) return refuse(chatTexts.notConfigured);
      if (!get().disclosureAccepted) return refuse(chatTexts.disclosureFirst);

      const now = Date.now();
      const history = get().messages;
      const entryId = nextEntryId("assistant");
      set({
        messages: [
          ...history,
          { id: nextEntryId("user"), role: "user", content: text, actions: [], createdAt: now },
          { id: entryId, role: "assistant", content: "", actions: [], createdAt: now },
        ],
        streaming: true,
        status: chatTexts.thinking,
        error: null,
      });
      await runTurn(turn, text, history, entryId);
    },
  };
});

export const useChatStore = chatStore;

/**
 * Moves a key still found in the stored configuration into the system key store, and puts the
 * stored key into the configuration in memory. On the desktop the key never goes to local
 * storage: when the key store cannot be used it is kept in memory for this run only.
 */
async function migrateApiKey(): Promise<void> {
  if (!hasHostBridge()) {
    chatStore.setState({ secretReady: true, secureKeys: false });
    return;
  }
  const leftover = chatStore.getState().config.apiKey.trim();
  try {
    const stored = await loadApiKey();
    if (leftover !== "") {
      await saveApiKey(leftover);
      saveAiConfig(chatStore.getState().config, { includeApiKey: false });
    } else if (stored !== null) {
      chatStore.setState((state) => ({ config: { ...state.config, apiKey: stored } }));
    }
    chatStore.setState({ secretReady: true, secureKeys: true, keyInMemory: false });
  } catch {
    if (leftover !== "") {
      try {
        saveAiConfig(chatStore.getState().config, { includeApiKey: false });
      } catch {
        // The stored copy is overwritten at the next successful save.
      }
    }
    chatStore.setState({ secretReady: true, secureKeys: false, keyInMemory: true });
  }
}

/** The one key migration of this page load; every action that needs the key waits for it. */
export function ensureKeyReady(): Promise<void> {
  keyMigration ??= migrateApiKey();
  return keyMigration;
}

/** Starts the page afresh: a new state read from storage and a new key migration (tests). */
export function restartChatStore(): void {
  running = null;
  keyMigration = null;
  connectionTests.expire();
  modelFetches.expire();
  chatStore.setState(initialChatState());
}

void ensureKeyReady();
