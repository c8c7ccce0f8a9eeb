// The set-up face of the assistant's panel: provider, address, key, model, the data-sharing
// notice, advanced options and the connection test. Every edit is saved at once.

import { useEffect, useState } from "react";
import { Icon } from "../shared/kit";
import { chatStore, useChatStore } from "./chat-store";
import { keyPlaceTexts } from "./host-texts";
import { aiProviders, defaultAiConfig, providerById, type AiProvider } from "./providers";

export function filterModels(models: readonly string[], filter: string): string[] {
  const needle = filter.trim().toLowerCase();
  return needle === "" ? [...models] : models.filter((m) => m.toLowerCase().includes(needle));
}

/** The configuration change of choosing a provider. */
export function providerChoice(provider: AiProvider) {
  return {
    provider: provider.id,
    ...(provider.baseUrl !== "" ? { baseUrl: provider.baseUrl } : {}),
    ...(provider.defaultModel !== "" ? { model: provider.defaultModel } : {}),
    ...(provider.requiresKey ? { apiKey: "" } : {}),
  };
}

function ModelList({ filter, setFilter }: { filter: string; setFilter: (v: string) => void }) {
  const modelList = useChatStore((s) => s.modelList);
  const model = useChatStore((s) => s.config.model);
  if (modelList.status === "error") {
    return <p className="ai-models__error">{modelList.message}</p>;
  }
  if (modelList.status === "loading") {
    return <p className="ai-models__hint">{modelList.message}</p>;
  }
  if (modelList.status !== "ok") return null;
  const shown = filterModels(modelList.models, filter);
  return (
    <div className="ai-models" role="group" aria-label="上游模型列表">
      <div className="ai-models__head">
        <span>上游模型 · {modelList.models.length} 个</span>
        {modelList.models.length > 8 ? (
          <input
            className="ai-models__search"
            type="search"
            aria-label="过滤模型"
            placeholder="过滤模型"
            value={filter}
            onChange={(event) => setFilter(event.target.value)}
          />
        ) : null}
      </div>
      {shown.length === 0 ? (
        <p className="ai-models__empty">没有匹配的模型</p>
      ) : (
        <div className="ai-models__list">
          {shown.map((name) => (
            <button
              key={name}
              type="button"
              className={name === model ? "ai-model-chip is-active" : "ai-model-chip"}
              aria-label={`使用模型 ${name}`}
              aria-pressed={name === model}
              onClick={() => chatStore.getState().updateConfig({ model: name })}
            >
              {name}
            </button>
          ))}
        </div>
      )}
      <p className="ai-models__hint">{modelList.message}</p>
    </div>
  );
}

export function SetupView() {
  const config = useChatStore((s) => s.config);
  const disclosureAccepted = useChatStore((s) => s.disclosureAccepted);
  const secureKeys = useChatStore((s) => s.secureKeys);
  const keyInMemory = useChatStore((s) => s.keyInMemory);
  const connection = useChatStore((s) => s.connection);
  const modelStatus = useChatStore((s) => s.modelList.status);
  const error = useChatStore((s) => s.error);
  const hasMessages = useChatStore((s) => s.messages.length > 0);
  const [showKey, setShowKey] = useState(false);
  const [modelFilter, setModelFilter] = useState("");
  const store = chatStore.getState;
  const provider = providerById(config.provider);
  const keyHelp = secureKeys
    ? keyPlaceTexts.secure
    : keyInMemory
      ? keyPlaceTexts.memory
      : keyPlaceTexts.browser;
  useEffect(() => {
    if (modelStatus === "idle") setModelFilter("");
  }, [modelStatus]);

  return (
    <div className="ai-setup">
      <div className="ai-setup__scroll">
        <p className="ai-setup__lead">
          连接你自己的大模型。Quillpad 不代理请求，密钥只保存在本机，只会发送给你填写的接口。
        </p>
        <section className="ai-disclosure">
          <strong>使用前请了解</strong>
          <p>
            助手会把你的对话内容、当前应用状态快照（词库数量、当前页面、相关设置）和工具执行结果发送给你配置的模型服务商，可能产生调用费用。Quillpad
            不会把这些数据发送给其他服务器。
          </p>
          <label className="ai-toggle-row">
            <input
              type="checkbox"
              checked={disclosureAccepted}
              disabled={disclosureAccepted}
              onChange={() => store().ackDisclosure()}
            />
            <span>我已了解，以上数据会发送给我配置的模型服务商</span>
          </label>
        </section>

        <div className="ai-providers" role="group" aria-label="模型服务商">
          {aiProviders.map((item) => (
            <button
              key={item.id}
              type="button"
              className={item.id === config.provider ? "ai-provider is-active" : "ai-provider"}
              aria-pressed={item.id === config.provider}
              onClick={() => store().updateConfig(providerChoice(item))}
            >
              {item.name}
            </button>
          ))}
        </div>
        <p className="ai-setup__preset-note">{provider.note}</p>

        <label className="ai-field">
          <span>接口地址</span>
          <input
            type="text"
            value={config.baseUrl}
            placeholder={defaultAiConfig.baseUrl}
            spellCheck={false}
            onChange={(event) => store().updateConfig({ baseUrl: event.target.value })}
          />
          <small>填到 /v1 即可，会自动补上 /chat/completions；也可直接填完整地址。</small>
        </label>

        <label className="ai-field">
          <span>API Key {provider.requiresKey ? "（通常必填）" : "（本地模型可留空）"}</span>
          <span className="ai-field__secret">
            <input
              type={showKey ? "text" : "password"}
              value={config.apiKey}
              placeholder={provider.keyHint}
              autoComplete="off"
              spellCheck={false}
              onChange={(event) => store().updateConfig({ apiKey: event.target.value })}
            />
            <button
              type="button"
              className="ai-field__toggle"
              onClick={() => setShowKey((shown) => !shown)}
            >
              {showKey ? "隐藏" : "显示"}
            </button>
          </span>
          <small>{keyHelp}</small>
        </label>

        <div className="ai-field">
          <label htmlFor="ai-model-field">模型名称</label>
          <span className="ai-field__model">
            <input
              id="ai-model-field"
              type="text"
              value={config.model}
              placeholder="deepseek-chat"
              spellCheck={false}
              onChange={(event) => store().updateConfig({ model: event.target.value })}
            />
            <button
              type="button"
              className="ai-field__fetch"
              disabled={modelStatus === "loading"}
              onClick={() => {
                setModelFilter("");
                void store().fetchModels();
              }}
            >
              {modelStatus === "loading" ? (
                <>
                  <span className="ai-spin" aria-hidden="true">
                    <Icon name="refresh" size={13} />
                  </span>
                  获取中…
                </>
              ) : (
                "获取模型"
              )}
            </button>
          </span>
          <small>可从上游接口读取模型列表，也可以直接手动填写。</small>
        </div>

        <ModelList filter={modelFilter} setFilter={setModelFilter} />

        <details className="ai-advanced">
          <summary>高级选项</summary>
          <label className="ai-toggle-row">
            <input
              type="checkbox"
              checked={config.confirmDestructive}
              onChange={(event) =>
                store().updateConfig({ confirmDestructive: event.target.checked })
              }
            />
            <span>删除单词、删除分组、重置进度或恢复备份前，在对话中请求确认</span>
          </label>
          <label className="ai-field ai-field--inline">
            <span>温度</span>
            <input
              type="range"
              min={0}
              max={1}
              step={0.1}
              value={config.temperature}
              onChange={(event) =>
                store().updateConfig({ temperature: Number(event.target.value) })
              }
            />
            <output>{config.temperature.toFixed(1)}</output>
          </label>
        </details>

        {connection.status !== "idle" ? (
          <p className={`ai-conn ai-conn--${connection.status}`} role="status">
            {connection.status === "testing" ? (
              <span className="ai-spin" aria-hidden="true">
                <Icon name="refresh" size={13} />
              </span>
            ) : null}
            {connection.message}
          </p>
        ) : null}
        {error !== null ? <p className="ai-error">{error}</p> : null}

        <p className="ai-setup__privacy">
          请求由本机直接发往你填写的接口，Quillpad
          不代理、不记录密钥。对话记录只保存在本机。若接口不允许浏览器跨域（CORS），请使用桌面版。
        </p>
      </div>
      <div className="ai-setup__foot">
        {!disclosureAccepted ? <p className="ai-setup__hint">请先阅读并确认使用说明</p> : null}
        <button
          type="button"
          className="btn btn--ghost btn--md"
          disabled={connection.status === "testing"}
          onClick={() => void store().testConnection()}
        >
          {connection.status === "testing" ? "正在测试…" : "测试连接"}
        </button>
        <div className="ai-setup__foot-main">
          {hasMessages ? (
            <button
              type="button"
              className="btn btn--secondary btn--md"
              onClick={() => store().leaveSetup()}
            >
              返回对话
            </button>
          ) : null}
          <button
            type="button"
            className="btn btn--primary btn--md"
            disabled={!disclosureAccepted}
            title={disclosureAccepted ? undefined : "请先阅读并确认使用说明"}
            onClick={() => void store().hideSetup()}
          >
            保存并开始
          </button>
        </div>
      </div>
    </div>
  );
}
