// Texts of the set-up view that name where the desktop keeps the assistant's key. On Linux the key
// lives in the system keyring through the Secret Service; these are the one place that says so.

export const keyStoreName = "系统密钥环（Secret Service）";

export const keyPlaceTexts = {
  /** The key goes to the system keyring. */
  secure: `保存后写入${keyStoreName}，不写入 Quillpad 自己的配置文件。`,
  /** Desktop without a usable keyring: the key stays in memory for this run only. */
  memory: `${keyStoreName}当前不可用：密钥只保存在本次运行的内存中，不写入任何文件，关闭程序后需要重新填写。`,
  /** Browser mode: the key is part of the stored configuration. */
  browser: "保存在浏览器本地存储；请勿在公用电脑上保存密钥。",
} as const;
