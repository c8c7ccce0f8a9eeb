// The chat services the assistant offers, its stored configuration, the data-sharing notice, the
// address rules and the key commands of the desktop.

import { hasHostBridge, invoke } from "../shared/bridge";
import { clamp } from "../shared/lib/clamp";

export const aiProviderIds = [
  "deepseek",
  "zhipu",
  "moonshot",
  "openai",
  "ollama",
  "custom",
] as const;
export type AiProviderId = (typeof aiProviderIds)[number];

export interface AiProvider {
  id: AiProviderId;
  name: string;
  baseUrl: string;
  defaultModel: string;
  requiresKey: boolean;
  note: string;
  /** The look of the service's keys, shown as the key field's placeholder. */
  keyHint: string;
}

export const aiProviders: readonly AiProvider[] = [
  {
    id: "deepseek",
    name: "DeepSeek",
    baseUrl: "https://api.deepseek.com/v1",
    defaultModel: "deepseek-chat",
    requiresKey: true,
    note: "性价比高，中文理解好",
    keyHint: "sk-…",
  },
  {
    id: "zhipu",
    name: "智谱 GLM",
    baseUrl: "https://open.bigmodel.cn/api/paas/v4",
    defaultModel: "glm-4-flash",
    requiresKey: true,
    note: "国内直连，有免费模型",
    keyHint: "xxxxxxxx.xxxxxxxx",
  },
  {
    id: "moonshot",
    name: "Kimi",
    baseUrl: "https://api.moonshot.cn/v1",
    defaultModel: "moonshot-v1-8k",
    requiresKey: true,
    note: "长上下文，中文友好",
    keyHint: "sk-…",
  },
  {
    id: "openai",
    name: "OpenAI",
    baseUrl: "https://api.openai.com/v1",
    defaultModel: "gpt-4o-mini",
    requiresKey: true,
    note: "需要能访问 OpenAI 的网络",
    keyHint: "sk-…",
  },
  {
    id: "ollama",
    name: "Ollama 本地",
    baseUrl: "http://127.0.0.1:11434/v1",
    defaultModel: "qwen2.5:7b",
    requiresKey: false,
    note: "完全离线；浏览器版需设置 OLLAMA_ORIGINS",
    keyHint: "可留空",
  },
  {
    id: "custom",
    name: "自定义",
    baseUrl: "",
    defaultModel: "",
    requiresKey: false,
    note: "任何 OpenAI 兼容接口",
    keyHint: "可留空",
  },
];

export function providerById(id: string): AiProvider {
  return aiProviders.find((provider) => provider.id === id) ?? aiProviders[0]!;
}

export interface AiConfig {
  provider: AiProviderId;
  baseUrl: string;
  apiKey: string;
  model: string;
  temperature: number;
  confirmDestructive: boolean;
}

export const configKey = "quillpad.ai.config.v1";
export const chatKey = "quillpad.ai.chat.v1";
export const disclosureKey = "quillpad.ai.disclosure.v1";

export const defaultAiConfig: Readonly<AiConfig> = Object.freeze({
  provider: "deepseek",
  baseUrl: aiProviders[0]!.baseUrl,
  apiKey: "",
  model: "deepseek-chat",
  temperature: 0.3,
  confirmDestructive: true,
});

export const providerTexts = {
  saveFailed: "无法保存 AI 设置，浏览器本地存储可能已满",
  noKeyStore: "当前环境不使用系统凭据存储",
  noAddress: "请填写接口地址",
  badAddress: "接口地址需要以 http://、https:// 或 / 开头",
} as const;

function isProviderId(value: unknown): value is AiProviderId {
  return typeof value === "string" && (aiProviderIds as readonly string[]).includes(value);
}

export function sanitizeAiConfig(value: unknown): AiConfig {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return { ...defaultAiConfig };
  }
  const raw = value as Record<string, unknown>;
  const temperature =
    typeof raw.temperature === "number" && Number.isFinite(raw.temperature)
      ? raw.temperature
      : defaultAiConfig.temperature;
  return {
    provider: isProviderId(raw.provider) ? raw.provider : defaultAiConfig.provider,
    baseUrl: typeof raw.baseUrl === "string" ? raw.baseUrl : defaultAiConfig.baseUrl,
    apiKey: typeof raw.apiKey === "string" ? raw.apiKey : "",
    model: typeof raw.model === "string" ? raw.model : defaultAiConfig.model,
    temperature: clamp(temperature, 0, 2),
    confirmDestructive:
      typeof raw.confirmDestructive === "boolean"
        ? raw.confirmDestructive
        : defaultAiConfig.confirmDestructive,
  };
}

function readItem(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function hasAiConfig(): boolean {
  const stored = readItem(configKey);
  return stored !== null && stored !== "";
}

export function loadAiConfig(): AiConfig {
  const stored = readItem(configKey);
  if (stored === null || stored === "") return { ...defaultAiConfig };
  try {
    return sanitizeAiConfig(JSON.parse(stored));
  } catch {
    return { ...defaultAiConfig };
  }
}

export function saveAiConfig(config: AiConfig, options: { includeApiKey: boolean }): void {
  const stored = options.includeApiKey ? config : { ...config, apiKey: "" };
  try {
    localStorage.setItem(configKey, JSON.stringify(stored));
  } catch {
    throw new Error(providerTexts.saveFailed);
  }
}

export function isDisclosureAccepted(): boolean {
  return readItem(disclosureKey) === "1";
}

export function acceptDisclosure(): void {
  try {
    localStorage.setItem(disclosureKey, "1");
  } catch {
    // The notice is then asked for again at the next start.
  }
}

export function isAiConfigured(config: Pick<AiConfig, "baseUrl" | "model">): boolean {
  return config.baseUrl.trim() !== "" && config.model.trim() !== "";
}

const completionsSuffix = "/chat/completions";

export function chatCompletionsUrl(baseUrl: string): string {
  const base = baseUrl.trim().replace(/\/+$/, "");
  if (base === "") throw new Error(providerTexts.noAddress);
  if (!/^(https?:\/\/|\/)/i.test(base)) throw new Error(providerTexts.badAddress);
  return base.toLowerCase().endsWith(completionsSuffix) ? base : base + completionsSuffix;
}

export function modelsUrl(baseUrl: string): string {
  const chat = chatCompletionsUrl(baseUrl);
  return chat.slice(0, chat.length - completionsSuffix.length) + "/models";
}

/** The key from the system key store, or null when none is kept there. Desktop only. */
export async function loadApiKey(): Promise<string | null> {
  if (!hasHostBridge()) throw new Error(providerTexts.noKeyStore);
  const answer = await invoke("ai_key_load");
  return typeof answer === "string" && answer.trim() !== "" ? answer : null;
}

/** Stores the key in the system key store; a blank key removes it. Desktop only. */
export async function saveApiKey(key: string): Promise<void> {
  if (!hasHostBridge()) throw new Error(providerTexts.noKeyStore);
  await invoke("ai_key_save", { key });
}
