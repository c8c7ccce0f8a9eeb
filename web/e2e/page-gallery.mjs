// A tour of every page and dialog for the screenshot gallery, shared by the browser run
// (e2e/tests/page-gallery.e2e.mjs) and the desktop window (tests/desktop/page-gallery.mjs).
// Each stop is an async function body run in the page (it may use the helpers of
// `pageHelpers`) that brings the stop into view and answers once it shows; the runners then
// take the screenshot at each size and check the layout.

/** The window sizes of the gallery: the desktop window's default and its smallest. */
export const gallerySizes = [
  [1240, 860],
  [960, 640],
];

/** In-page helpers the stops use; prefixed to each stop's body. */
export const pageHelpers = `
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (test, what) => {
    for (let i = 0; i < 300; i++) {
      const value = test();
      if (value) return value;
      await sleep(50);
    }
    throw new Error("timed out waiting for " + what);
  };
  const $ = (css) => document.querySelector(css);
  const byText = (text, css = "button") =>
    [...document.querySelectorAll(css)].find((e) => e.textContent.trim() === text);
  const press = async (text, css = "button") =>
    (await until(() => byText(text, css), text)).click();
  const pressCss = async (css) => (await until(() => $(css), css)).click();
  const fill = (input, text) => {
    const proto = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement : HTMLInputElement;
    Object.getOwnPropertyDescriptor(proto.prototype, "value").set.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const closeDialogs = async () => {
    for (let i = 0; i < 4 && $(".modal-backdrop, .ai-layer"); i++) {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      await sleep(80);
    }
    await until(() => !$(".modal-backdrop, .ai-layer"), "the dialogs to close");
  };
  // A new page starts without the previous page's notices.
  const go = async (hash, css) => {
    await closeDialogs();
    document.querySelectorAll(".toast__close").forEach((close) => close.click());
    location.hash = hash;
    await until(() => $(css), css);
  };
  const answerCard = async (text) => {
    const input = await until(() => {
      const field = $("#study-answer");
      return field && !field.disabled ? field : null;
    }, "an open card");
    fill(input, text);
    await press("提交答案");
    await until(() => $(".study-card .feedback"), "the feedback");
  };
`;

/** A small word list for the import dialogs: two new words and one with an error. */
export const galleryImport = JSON.stringify([
  { word: "quillpad-nib", meanings: ["笔尖"], tags: ["文具"] },
  { word: "inkstone", meanings: ["砚台"] },
  { word: "", meanings: ["没有单词"] },
]);

/** The stops, in order: name of the screenshot and the body that brings it into view. */
export const galleryStops = [
  ["today", `await go("#/", ".dashboard .stat-strip");`],
  ["study-chooser", `await go("#/study", ".mode-chooser");`],
  [
    "study-card",
    `await press("进入无尽模式");
     await until(() => { const f = $("#study-answer"); return f && !f.disabled; }, "a card");`,
  ],
  ["study-feedback-wrong", `await answerCard("quillpadx");`],
  [
    // The word the card asked for, typed right on the second try: a correct answer too.
    "study-feedback-correct",
    `const word = $(".answer-word strong").textContent.trim();
     await press("再试一次");
     await answerCard(word);
     await until(() => $(".study-card--correct"), "the correct card");`,
  ],
  ["learn", `await go("#/learn", ".reader-page");`],
  [
    "card",
    `await go("#/", ".dashboard");
     await pressCss(".slip-open");
     await until(() => $(".word-card-page .reader-page"), "the word card");`,
  ],
  ["words", `await go("#/words", ".word-table tbody tr");`],
  [
    "words-form",
    `await press("新增单词");
     await until(() => $(".modal .word-form"), "the word form");`,
  ],
  [
    "words-group-manager",
    `await closeDialogs();
     if (!byText("画廊", ".group-chip__name")) {
       await press("新建分组");
       fill(await until(() => $('input[placeholder="例如：阅读高频词"]'), "the name field"), "画廊");
       await press("创建分组");
       await until(() => byText("画廊", ".group-chip__name"), "the new group");
     }
     await pressCss('[aria-label="管理分组 画廊 的单词"]');
     await until(() => $(".group-manager .group-word"), "the group manager");`,
  ],
  [
    "words-import-guide",
    `await closeDialogs();
     if (!$('[aria-label="查看导入格式说明"]')) await press("导入导出");
     await pressCss('[aria-label="查看导入格式说明"]');
     await until(() => $(".import-guide"), "the import guide");`,
  ],
  [
    "words-import-options",
    `await closeDialogs();
     if (!$('[aria-label="选择要导入的 JSON 文件"]')) await press("导入导出");
     const input = await until(() => $('[aria-label="选择要导入的 JSON 文件"]'), "the file input");
     const files = new DataTransfer();
     files.items.add(new File([args[0]], "gallery-words.json", { type: "application/json" }));
     input.files = files.files;
     input.dispatchEvent(new Event("change", { bubbles: true }));
     await until(() => $(".import-options"), "the import options");`,
  ],
  [
    "words-import-report",
    `await press("开始导入");
     await until(() => $(".import-report .import-issues"), "the import report");`,
  ],
  [
    "words-vocab-packs",
    `await closeDialogs();
     if (!byText("一键导入词包")) await press("导入导出");
     await press("一键导入词包");
     await until(() => $(".vocab-packs .vocab-pack"), "the word packs");`,
  ],
  ["stats", `await go("#/stats", ".stats-grid .bar-chart__bar");`],
  ["settings", `await go("#/settings", ".settings-page .backup-block");`],
  [
    "settings-restore",
    `if (!$(".backup-list li")) await press("立即备份");
     await until(() => $(".backup-list li"), "a backup");
     await press("恢复");
     await until(() => byText("恢复这份备份？", ".modal__head *"), "the restore dialog");`,
  ],
  [
    "settings-reset",
    `await closeDialogs();
     await press("重置学习进度");
     await until(() => byText("重置全部学习进度？", ".modal__head *"), "the reset dialog");`,
  ],
  [
    "assistant",
    `await closeDialogs();
     await pressCss(".assistant-trigger");
     await until(() => $(".ai-panel .ai-setup"), "the assistant's set-up view");`,
  ],
];

/** In-page check of a shot's layout: no sideways scrolling, the sidebar and any dialog in view. */
export const layoutCheck = `
  const inView = (el) => {
    if (!el) return true;
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.left >= -1 && r.top >= -1 && r.right <= innerWidth + 1 && r.bottom <= innerHeight + 1;
  };
  return {
    sideways: document.documentElement.scrollWidth - document.documentElement.clientWidth,
    sidebarInView: inView(document.querySelector(".sidebar")),
    dialogInView: inView(document.querySelector(".modal, .ai-panel")),
  };`;

/** What `layoutCheck` answers for a sound layout. */
export const soundLayout = { sideways: 0, sidebarInView: true, dialogInView: true };
