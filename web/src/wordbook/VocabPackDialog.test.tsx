import { readFileSync } from "node:fs";
import { join } from "node:path";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { uiStore } from "../shared/ui-store";
import { wordBookStore } from "./wordbook-store";
import { FakeBridge, installFakeBridge } from "../shared/testing/fakeBridge";
import { VocabPackHost } from "./VocabPackHost";

await vi.hoisted(async () => {
  const { installFakeBridge: install } = await import("../shared/testing/fakeBridge");
  install();
});

const vocabFolder = join(__dirname, "../../public/vocab");
const served = {
  "/vocab/manifest.json": readFileSync(join(vocabFolder, "manifest.json"), "utf8"),
  "/vocab/gaokao.json": readFileSync(join(vocabFolder, "gaokao.json"), "utf8"),
} as Record<string, string>;

let bridge: FakeBridge;
let manifestStatus = 200;

const slow = { timeout: 15_000 };
const dialog = () => screen.getByRole("dialog");
const gaokaoCard = () => within(dialog()).getByRole("article", { name: "高考词汇" });
const toasts = () => uiStore.getState().toasts.map((t) => t.message);

async function requestDialog() {
  act(() => uiStore.getState().requestVocabPack());
  await screen.findByRole("dialog");
  await within(dialog()).findByRole("article", { name: "高考词汇" });
}

async function importGaokao(mode: "只建一个分组" | "按首字母分组") {
  fireEvent.click(within(gaokaoCard()).getByRole("button", { name: /^(导入本包|再次检查)$/ }));
  fireEvent.click(within(gaokaoCard()).getByRole("radio", { name: new RegExp(mode) }));
  fireEvent.click(within(gaokaoCard()).getByRole("button", { name: "确认导入" }));
  await waitFor(
    () => expect(gaokaoCard().querySelector(".vocab-pack__result")).not.toBeNull(),
    slow,
  );
}

beforeEach(() => {
  bridge = installFakeBridge(new FakeBridge());
  manifestStatus = 200;
  vi.stubGlobal(
    "fetch",
    vi.fn(async (path: string) => {
      const status = path.endsWith("manifest.json") ? manifestStatus : 200;
      const body = served[path];
      return body === undefined
        ? new Response("", { status: 404 })
        : new Response(body, { status });
    }),
  );
  uiStore.setState({ toasts: [] });
  wordBookStore.setState({ words: [], groups: [] });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("the word-pack dialog", () => {
  it("imports the gaokao pack by letter, shows the count, checks again, and forgets on closing", async () => {
    render(<VocabPackHost />);
    await requestDialog();
    expect(within(gaokaoCard()).getByText("3,671 词")).toBeInTheDocument();
    expect(screen.getAllByRole("article").map((card) => card.getAttribute("aria-label"))).toEqual([
      "高考词汇",
      "四级词汇",
      "六级词汇",
    ]);

    await importGaokao("按首字母分组");
    expect(gaokaoCard().querySelector(".vocab-pack__result")?.textContent).toBe(
      "新增 3,671 个，分为 25 个分组",
    );
    expect(within(gaokaoCard()).getByRole("button", { name: "已导入" })).toBeDisabled();
    expect(toasts()).toEqual(["「高考词汇」已导入：新增 3,671 个词，分成 25 个分组"]);
    expect(wordBookStore.getState().groups).toHaveLength(25);

    // Closing forgets the outcome; the same pack again adds nothing.
    fireEvent.click(within(dialog()).getByRole("button", { name: "完成" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await requestDialog();
    expect(within(gaokaoCard()).getByRole("button", { name: "导入本包" })).toBeEnabled();
    await importGaokao("按首字母分组");
    expect(gaokaoCard().querySelector(".vocab-pack__result")?.textContent).toBe(
      "没有新增：已存在的 3,671 个词已跳过",
    );
    expect(within(gaokaoCard()).getByRole("button", { name: "再次检查" })).toBeEnabled();
    expect(within(gaokaoCard()).queryByRole("button", { name: "撤销本次导入" })).toBeNull();
    expect(toasts()[1]).toBe("「高考词汇」没有新增词条（已有 3,671 个）");
  }, 30_000);

  it("undoes the import it made, leaving the book as it was", async () => {
    render(<VocabPackHost />);
    await requestDialog();
    await importGaokao("只建一个分组");
    expect(gaokaoCard().querySelector(".vocab-pack__result")?.textContent).toBe("新增 3,671 个");

    fireEvent.click(within(gaokaoCard()).getByRole("button", { name: "撤销本次导入" }));
    expect(gaokaoCard().querySelector(".vocab-pack__confirm")?.textContent).toContain(
      "确认撤销会删除本次导入新增的 3,671 个词，相关复习记录一并删除； 导入后手动编辑过的词也会被删除。 本次新建的分组若已空也会一并删除。",
    );
    fireEvent.click(within(gaokaoCard()).getByRole("button", { name: "确认撤销" }));
    await waitFor(() => expect(toasts()).toContain("已撤销「高考词汇」本次导入"), slow);
    expect(await bridge.store.listWords()).toEqual([]);
    expect(await bridge.store.listGroups()).toEqual([]);
    expect(within(gaokaoCard()).getByRole("button", { name: "导入本包" })).toBeEnabled();
    expect(gaokaoCard().querySelector(".vocab-pack__result")).toBeNull();
  }, 30_000);

  it("cannot be closed while an import runs", async () => {
    let finish: (value: unknown) => void = () => {};
    bridge.on("import_words", () => new Promise((resolve) => (finish = resolve)));
    render(<VocabPackHost />);
    await requestDialog();
    fireEvent.click(within(gaokaoCard()).getByRole("button", { name: "导入本包" }));
    fireEvent.click(within(gaokaoCard()).getByRole("button", { name: "确认导入" }));
    await waitFor(() => expect(bridge.callsOf("import_words")).toHaveLength(1), slow);
    expect(within(dialog()).getByRole("button", { name: "完成" })).toBeDisabled();
    expect(
      within(dialog())
        .getAllByRole("button")
        .filter((b) => !b.hasAttribute("disabled"))
        .map((b) => b.getAttribute("aria-label") ?? b.textContent),
    ).toEqual(["关闭"]);
    fireEvent.keyDown(document, { key: "Escape" });
    fireEvent.click(within(dialog()).getByRole("button", { name: "关闭" }));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    act(() => finish({ inserted: 3671, updated: 0, skipped: 0 }));
    await within(gaokaoCard()).findByRole("button", { name: "已导入" }, slow);
  }, 30_000);

  it("shows a manifest failure with a way to read it again", async () => {
    manifestStatus = 503;
    render(<VocabPackHost />);
    act(() => uiStore.getState().requestVocabPack());
    expect(await screen.findByText("无法读取词包清单（HTTP 503）")).toBeInTheDocument();
    manifestStatus = 200;
    fireEvent.click(screen.getByRole("button", { name: "重新读取" }));
    expect(await screen.findByRole("article", { name: "高考词汇" })).toBeInTheDocument();
  });
});

describe("the word-pack request", () => {
  it("opens the dialog once per request, also for a request made before mounting", async () => {
    act(() => uiStore.getState().requestVocabPack());
    const first = render(<VocabPackHost />);
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "完成" }));
    first.unmount();

    // A later visit does not open it again for the request already served…
    render(<VocabPackHost />);
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByRole("dialog")).toBeNull();
    // …but a new request does.
    act(() => uiStore.getState().requestVocabPack());
    expect(await screen.findByRole("dialog")).toBeInTheDocument();
  });
});
