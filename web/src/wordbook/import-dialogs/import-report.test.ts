import { defaultImportGroupName } from "./import-report";

describe("the group name proposed for an imported file", () => {
  it.each([
    ["WORDS.JSON", "WORDS"],
    ["考研词表.json", "考研词表"],
    [".json", "导入词表"],
    ["  .Json", "导入词表"],
    ["list.json.txt", "list.json.txt"],
    ["a".repeat(40) + ".json", "a".repeat(30)],
  ])("proposes %s as %s", (fileName, name) => {
    expect(defaultImportGroupName(fileName)).toBe(name);
  });
});
