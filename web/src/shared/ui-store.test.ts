import { uiStore } from "./ui-store";

beforeEach(() => {
  uiStore.setState({ toasts: [], studyRequest: null });
});

describe("uiStore", () => {
  it("numbers notices in a row, defaults their tone to info and keeps them in order", () => {
    const { pushToast } = uiStore.getState();
    pushToast("第一条");
    pushToast("第二条", "error");
    const [first, second] = uiStore.getState().toasts;
    expect(first).toMatchObject({ tone: "info", message: "第一条" });
    expect(second).toMatchObject({ id: first!.id + 1, tone: "error", message: "第二条" });
  });

  it("dismisses a notice by id and leaves the state untouched for an unknown id", () => {
    const { pushToast, dismissToast } = uiStore.getState();
    pushToast("a");
    pushToast("b", "success");
    const [a, b] = uiStore.getState().toasts;
    dismissToast(a!.id);
    expect(uiStore.getState().toasts).toEqual([b]);
    const before = uiStore.getState();
    dismissToast(9999);
    expect(uiStore.getState()).toBe(before);
  });

  it("carries study requests with running ids and an empty default category", () => {
    const { requestStudy, clearStudyRequest } = uiStore.getState();
    requestStudy("practice");
    const first = uiStore.getState().studyRequest;
    expect(first).toMatchObject({ mode: "practice", category: "" });
    requestStudy("practice");
    expect(uiStore.getState().studyRequest).toEqual({
      id: first!.id + 1,
      mode: "practice",
      category: "",
    });
    requestStudy("dictation", "动物");
    expect(uiStore.getState().studyRequest).toMatchObject({ mode: "dictation", category: "动物" });
    clearStudyRequest();
    expect(uiStore.getState().studyRequest).toBeNull();
  });

  it("counts word-pack requests up and sets the boot warning and database path", () => {
    const start = uiStore.getState().vocabPackRequest;
    uiStore.getState().requestVocabPack();
    uiStore.getState().requestVocabPack();
    expect(uiStore.getState().vocabPackRequest).toBe(start + 2);
    uiStore.getState().setBootWarning("初始词库导入失败，可手动添加单词。");
    uiStore.getState().setDatabasePath("/data/quillpad.sqlite3");
    expect(uiStore.getState()).toMatchObject({
      bootWarning: "初始词库导入失败，可手动添加单词。",
      databasePath: "/data/quillpad.sqlite3",
    });
    uiStore.getState().setBootWarning(null);
    expect(uiStore.getState().bootWarning).toBeNull();
  });
});
