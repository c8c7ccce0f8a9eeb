import { act, screen } from "@testing-library/react";
import { installFakeBridge, removeFakeBridge } from "./shared/testing/fakeBridge";

// The gate's own boot is tested with the gate; here only the page's start runs.
vi.mock("./app/boot/BootGate", () => ({ BootGate: () => <p>gate mounted</p> }));

let register: ReturnType<typeof vi.fn>;

/** Evaluates the page's entry module afresh, as a page load does. */
async function startPage() {
  vi.resetModules();
  await act(async () => {
    await import("./main");
  });
}

beforeEach(() => {
  document.body.innerHTML = '<div id="root"></div>';
  // A refused registration must pass silently: an unhandled rejection fails the run.
  register = vi.fn(() => Promise.reject(new Error("registration refused")));
  Object.defineProperty(navigator, "serviceWorker", { value: { register }, configurable: true });
  vi.spyOn(window, "addEventListener");
});

afterEach(() => {
  // Each start adds its own load listener to the one window; take any left over off again.
  for (const [type, listener] of vi.mocked(window.addEventListener).mock.calls) {
    if (type === "load") window.removeEventListener(type, listener);
  }
  vi.restoreAllMocks();
  removeFakeBridge();
  Reflect.deleteProperty(navigator, "serviceWorker");
  document.body.innerHTML = "";
});

describe("the page's start", () => {
  it.each([
    ["in the browser", false, [["/sw.js"]]],
    ["on the desktop", true, []],
  ])(
    "%s: mounts the gate, and registers the service worker after load only in the browser",
    async (_, desktop, calls) => {
      if (desktop) installFakeBridge();
      await startPage();
      expect(await screen.findByText("gate mounted")).toBeInTheDocument();
      expect(register).not.toHaveBeenCalled();

      window.dispatchEvent(new Event("load"));
      window.dispatchEvent(new Event("load"));
      await act(async () => {});
      expect(register.mock.calls).toEqual(calls);
    },
  );

  it("registers nothing in a browser without service workers", async () => {
    Reflect.deleteProperty(navigator, "serviceWorker");
    await startPage();
    expect(await screen.findByText("gate mounted")).toBeInTheDocument();
    expect(window.addEventListener).not.toHaveBeenCalledWith("load", expect.anything(), {
      once: true,
    });
  });

  it("stops with its message when the mount point is missing", async () => {
    document.body.innerHTML = "";
    vi.resetModules();
    await expect(import("./main")).rejects.toThrow("缺少 #root 挂载节点");
  });
});
