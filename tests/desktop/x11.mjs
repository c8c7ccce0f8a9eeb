// Reads what the X server holds for the program's window (under Xvfb), through the x11-utils
// tools xwininfo and xprop, and decodes the PNG files it is compared with.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { inflateSync } from "node:zlib";

function run(tool, args) {
  const result = spawnSync(tool, args, { encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
  if (result.error) throw new Error(`${tool}: ${result.error.message} (Debian package x11-utils)`);
  if (result.status !== 0) throw new Error(`${tool} ${args.join(" ")}: ${result.stderr}`);
  return result.stdout;
}

/** Ids of the top-level windows whose name is `title`. */
export function windowsNamed(title) {
  const quoted = `"${title}":`;
  return run("xwininfo", ["-root", "-children"])
    .split("\n")
    .map((line) => line.trim().split(" "))
    .filter(([id, ...rest]) => id.startsWith("0x") && rest.join(" ").startsWith(quoted))
    .map(([id]) => id);
}

/** The window's _NET_WM_ICON list: {width, height, argb: number[]} per icon. */
export function windowIcons(id) {
  const text = run("xprop", ["-id", id, "-notype", "32c", "_NET_WM_ICON"]);
  const values = (text.split("=")[1] ?? "").split(",").map((v) => Number(v.trim())).filter((v) => !Number.isNaN(v));
  const icons = [];
  for (let at = 0; at + 2 <= values.length; ) {
    const [width, height] = [values[at], values[at + 1]];
    icons.push({ width, height, argb: values.slice(at + 2, at + 2 + width * height) });
    at += 2 + width * height;
  }
  return icons;
}

/** An 8-bit RGBA, non-interlaced PNG as {width, height, argb: number[]} (unsigned 32-bit). */
export function readPngArgb(file) {
  const png = readFileSync(file);
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  if (png[24] !== 8 || png[25] !== 6 || png[28] !== 0) throw new Error(`${file}: not 8-bit RGBA`);
  const chunks = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    if (png.toString("latin1", at + 4, at + 8) === "IDAT") chunks.push(png.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(chunks));
  const stride = width * 4;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x += 1) {
      const a = x >= 4 ? pixels[y * stride + x - 4] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= 4 && y > 0 ? pixels[(y - 1) * stride + x - 4] : 0;
      const p = a + b - c;
      const paeth =
        Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
      if (predictor === undefined) throw new Error(`${file}: unknown row filter ${filter}`);
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  const argb = [];
  for (let i = 0; i < pixels.length; i += 4) {
    argb.push(((pixels[i + 3] << 24) | (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]) >>> 0);
  }
  return { width, height, argb };
}
