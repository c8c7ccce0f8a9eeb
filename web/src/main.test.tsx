import { act, screen } from "@testing-library/react";
import { installFakeBridge, removeFakeBridge } from "./testing/fakeBridge";

// The gate's own boot is tested with the gate; here only the page's start runs.
vi.mock("./app/boot/BootGate", () => ({ BootGate: () => <p>gate mounted</p> }));

/** Evaluates the page's entry module afresh, as a page load does. */
async function startPage() {
  vi.resetModules();
  await act(async () => {
    await import("./main");
  });
}

beforeEach(() => {
  document.body.innerHTML = '<div id="root"></div>';
});

afterEach(() => {
  removeFakeBridge();
  document.body.innerHTML = "";
});

describe("the page's start", () => {
  it.each([
    ["in the browser", false],
    ["on the desktop", true],
  ])("%s: mounts the gate", async (_, desktop) => {
    if (desktop) installFakeBridge();
    await startPage();
    expect(await screen.findByText("gate mounted")).toBeInTheDocument();
  });

  it("stops with its message when the mount point is missing", async () => {
    document.body.innerHTML = "";
    vi.resetModules();
    await expect(import("./main")).rejects.toThrow("缺少 #root 挂载节点");
  });
});
