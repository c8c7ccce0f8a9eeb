import { installFakeBridge, removeFakeBridge } from "../testing/fakeBridge";
import { BroadcastTabChanges } from "./tab-changes";

async function freshGatewayModule() {
  vi.resetModules();
  return import("./index");
}

afterEach(removeFakeBridge);

describe("the page's gateway", () => {
  it("is the browser store in an ordinary page, even once a bridge appears later", async () => {
    const loaded = await freshGatewayModule();
    installFakeBridge();
    const { gateway, kind, isDesktop, WebGateway } = loaded;
    expect(gateway).toBeInstanceOf(WebGateway);
    expect(kind).toBe("web");
    expect(isDesktop).toBe(false);
  });

  it("counts a change another tab has committed as a write, so no earlier read is reused", async () => {
    const { writeWatch } = await freshGatewayModule();
    const mark = writeWatch.mark();
    new BroadcastTabChanges().announce();
    await vi.waitFor(() => expect(writeWatch.unchangedSince(mark)).toBe(false));
    expect(writeWatch.mark()).not.toBeNull();
  });

  it("is the desktop gateway when the bridge is present at load", async () => {
    installFakeBridge();
    const { gateway, kind, isDesktop, DesktopGateway } = await freshGatewayModule();
    expect(gateway).toBeInstanceOf(DesktopGateway);
    expect(kind).not.toBe("web");
    expect(isDesktop).toBe(true);
  });
});
