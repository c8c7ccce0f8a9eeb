import type { PracticePhase } from "../session-store";
import {
  isInsideControl,
  isInsideOverlay,
  studyKeyAction,
  type StudyKeyAction,
} from "./study-keys";

const press = (
  key: string,
  phase: PracticePhase,
  extra: Partial<Parameters<typeof studyKeyAction>[0]> = {},
) =>
  studyKeyAction({
    key,
    phase,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    insideControl: false,
    speechReady: true,
    hasWord: true,
    ...extra,
  });

describe("studyKeyAction", () => {
  // key, phase, modifiers and place -> action
  it.each<[string, PracticePhase, Parameters<typeof press>[2], StudyKeyAction | null]>([
    [" ", "loading", { metaKey: true, insideControl: true }, "speak"],
    [" ", "answering", { ctrlKey: true, speechReady: false }, null],
    [" ", "answering", {}, null],
    ["Escape", "answering", { insideControl: true }, "skip"],
    ["Escape", "skipped", { insideControl: true }, "next"],
    ["Escape", "loading", {}, null],
    ["Escape", "completed", {}, null],
    ["/", "correct", {}, "focus"],
    ["/", "answering", { insideControl: true }, null],
    ["H", "wrong", {}, "hint"],
    ["h", "answering", { insideControl: true }, null],
    ["S", "answering", {}, "speak"],
    ["s", "answering", { altKey: true }, null],
    ["s", "answering", { hasWord: false }, null],
    ["Enter", "answering", {}, "focus"],
    ["Enter", "wrong", {}, "next"],
    ["Enter", "wrong", { insideControl: true }, null],
    ["Enter", "loading", {}, null],
  ])("%j in %s with %j: %s", (key, phase, extra, action) => {
    expect(press(key, phase, extra)).toBe(action);
  });
});

describe("where a key was pressed", () => {
  it("tells controls and overlays from the page", () => {
    document.body.innerHTML = `
      <p id="text">x</p><a id="anchor">x</a><a id="link" href="#">x</a>
      <div contenteditable="true"><b id="editable">x</b></div>
      <div class="ai-layer"><textarea id="composer"></textarea></div>`;
    const at = (id: string) => document.getElementById(id);
    expect([at("text"), at("anchor"), at("link"), at("editable")].map(isInsideControl)).toEqual([
      false,
      false,
      true,
      true,
    ]);
    expect(isInsideOverlay(at("composer"))).toBe(true);
    expect(isInsideOverlay(at("text"))).toBe(false);
    expect(isInsideControl(window)).toBe(false);
  });
});
