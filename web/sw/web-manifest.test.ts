// @vitest-environment node
// The web manifest and the icons it names, as the page build ships them from public/.

import { readFileSync } from "node:fs";
import { resolve } from "node:path";

const publicDir = resolve(__dirname, "../public");
const read = (path: string) => readFileSync(resolve(publicDir, path));

describe("the web manifest", () => {
  it("holds exactly its fields, as two-space JSON", () => {
    const text = read("manifest.webmanifest").toString("utf8");
    const manifest: unknown = JSON.parse(text);
    expect(manifest).toEqual({
      name: "Quillpad · 笔耕墨语",
      short_name: "Quillpad",
      description: "离线运行、打字机质感的汉译英单词学习程序。",
      lang: "zh-CN",
      start_url: "./",
      scope: "./",
      display: "standalone",
      background_color: "#f3ecdd",
      theme_color: "#f3ecdd",
      icons: [
        { src: "./icons/icon-192.png", sizes: "192x192", type: "image/png", purpose: "any" },
        { src: "./icons/icon-512.png", sizes: "512x512", type: "image/png", purpose: "any" },
      ],
    });
    expect(text).toBe(`${JSON.stringify(manifest, null, 2)}\n`);
  });

  it.each([
    ["icons/icon-192.png", 192],
    ["icons/icon-512.png", 512],
    ["icons/apple-touch-icon.png", 180],
  ])("%s is a square RGBA PNG of %i pixels", (path, size) => {
    const png = read(path);
    expect(png.subarray(0, 8)).toEqual(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]));
    expect(png.toString("latin1", 12, 16)).toBe("IHDR");
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([size, size]);
    // Colour type 6: truecolour with alpha.
    expect(png[25]).toBe(6);
  });
});
