import { errorMessage } from "./error-message";

describe("errorMessage", () => {
  it.each([
    ["an error with a message", new TypeError("磁盘已满"), "磁盘已满"],
    ["an error without one", new Error(""), "备用"],
    ["a bare text", "cancelled", "备用"],
    ["nothing", undefined, "备用"],
    ["an object with a message field", { message: "x" }, "备用"],
  ])("%s gives %j", (_case, thrown, expected) => {
    expect(errorMessage(thrown, "备用")).toBe(expected);
  });
});
