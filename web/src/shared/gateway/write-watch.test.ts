import { buildNewWord } from "../records";
import { memoryGateway } from "../testing/memoryGateway";
import { WebGateway } from "./webGateway";
import { WriteWatch } from "./write-watch";

describe("WriteWatch", () => {
  it("lets reads pass unseen and sees every write from its call until it settles", async () => {
    const watch = new WriteWatch();
    const gateway = watch.watch(memoryGateway({ clock: () => 0 }));
    expect(gateway).toBeInstanceOf(WebGateway);
    const mark = watch.mark();
    await gateway.listWords();
    await gateway.getSettings();
    expect(watch.unchangedSince(mark)).toBe(true);

    const pending = gateway.setSetting("theme", "paper", 1);
    expect(watch.mark()).toBeNull();
    expect(watch.unchangedSince(mark)).toBe(false);
    await pending;
    const after = watch.mark();
    expect(after).not.toBeNull();

    const missing = buildNewWord({ word: "ghost", meanings: ["幽灵"] }, 1, "w_missing");
    await expect(gateway.updateWord(missing)).rejects.toThrow();
    expect(watch.mark()).not.toBeNull();
    expect(watch.unchangedSince(after)).toBe(false);
    expect(watch.unchangedSince(null)).toBe(false);
  });
});
