import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { readDiagnostics } from "../../shared/diagnostics/diagnostics-log";
import { gateway } from "../../shared/gateway";
import { RenderErrorBoundary } from "./RenderErrorBoundary";

function BrokenPage(): never {
  throw new Error("无法读取 meanings");
}

function renderBroken() {
  return render(
    <RenderErrorBoundary>
      <p>page above</p>
      <BrokenPage />
    </RenderErrorBoundary>,
  );
}

beforeEach(() => {
  localStorage.clear();
  // React reports every caught render error on the console as well.
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("RenderErrorBoundary", () => {
  it("renders its children while nothing fails", () => {
    render(
      <RenderErrorBoundary>
        <p>page body</p>
      </RenderErrorBoundary>,
    );
    expect(screen.getByText("page body")).toBeInTheDocument();
    expect(screen.queryByText("RENDER FAILURE")).not.toBeInTheDocument();
  });

  it("replaces the whole tree with its screen and logs the error with both stacks", () => {
    renderBroken();
    expect(screen.queryByText("page above")).not.toBeInTheDocument();
    expect(screen.getByText("RENDER FAILURE")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "纸张卡住了" })).toBeInTheDocument();
    expect(screen.getByText("无法读取 meanings")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "重新载入" })).toBeInTheDocument();

    const [entry, ...rest] = readDiagnostics();
    expect(rest).toEqual([]);
    expect(entry).toMatchObject({ kind: "react", message: "无法读取 meanings" });
    // The error's own stack first, then the component stack, which names the boundary.
    expect(entry?.detail).toMatch(/^Error: 无法读取 meanings\n[^]*\bat RenderErrorBoundary\b/);
  });

  it("shows each export's outcome and clears the previous one", async () => {
    const save = vi
      .spyOn(gateway, "saveJsonFile")
      .mockRejectedValueOnce(new Error("磁盘已满"))
      .mockResolvedValueOnce("/home/learner/quillpad-diagnostics.json")
      .mockRejectedValueOnce("cancelled")
      .mockResolvedValueOnce(null);
    renderBroken();
    const exportButton = screen.getByRole("button", { name: "导出诊断日志" });
    const user = userEvent.setup();

    await user.click(exportButton);
    expect(await screen.findByRole("alert")).toHaveTextContent("磁盘已满");

    await user.click(exportButton);
    expect(
      await screen.findByText("已导出：/home/learner/quillpad-diagnostics.json"),
    ).toBeVisible();
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();

    await user.click(exportButton);
    expect(await screen.findByRole("alert")).toHaveTextContent("诊断日志导出失败");
    expect(screen.queryByText(/已导出：/)).not.toBeInTheDocument();

    await user.click(exportButton);
    await vi.waitFor(() => expect(screen.queryByRole("alert")).not.toBeInTheDocument());
    expect(screen.queryByText(/已导出：/)).not.toBeInTheDocument();

    expect(save).toHaveBeenCalledTimes(4);
    const [name, content] = save.mock.calls[0] ?? [];
    expect(name).toMatch(/^quillpad-diagnostics-\d{4}-\d{2}-\d{2}-\d{2}-\d{2}-\d{2}\.json$/);
    expect(JSON.parse(content ?? "").entries[0]).toMatchObject({ kind: "react" });
  });
});
