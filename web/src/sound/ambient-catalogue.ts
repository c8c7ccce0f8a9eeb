// The ambient loops the learner can play while studying, in the order the picker shows them,
// and the small rules that turn a stored or requested value into a loop id or a volume.

import type { IconName } from "../shared/kit";
import {
  ambientSoundIds,
  type AmbientSound,
  type AmbientSoundId,
} from "../settings/settings-model";

export type { AmbientSound, AmbientSoundId } from "../settings/settings-model";

export interface AmbientLoop {
  id: AmbientSoundId;
  label: string;
  en: string;
  /** File name under the served folder "/ambient/". */
  file: string;
  icon: IconName;
  /** One line for the picker: author, how and where it was made, licence. */
  credit: string;
}

export const ambientOff = "off";
export const defaultAmbientVolume = 0.35;
export const ambientFolder = "/ambient/";

// Every loop is synthesised by this project with SoX (scripts/make-ambient.sh); none is a
// recording, so none names an editor or carries an attribution duty.
const projectCredit = "Quillpad 项目 · SoX 合成（scripts/make-ambient.sh） · CC0 1.0";

export const ambientLoops: readonly AmbientLoop[] = [
  { id: "rain", label: "雨声", en: "RAIN", file: "rain.ogg", icon: "rain", credit: projectCredit },
  {
    id: "coffee-shop",
    label: "咖啡馆",
    en: "CAFÉ",
    file: "coffee-shop.ogg",
    icon: "coffee",
    credit: projectCredit,
  },
  {
    id: "fireplace",
    label: "壁炉",
    en: "HEARTH",
    file: "fireplace.ogg",
    icon: "flame",
    credit: projectCredit,
  },
  {
    id: "birds",
    label: "鸟鸣",
    en: "BIRDS",
    file: "birds.ogg",
    icon: "bird",
    credit: projectCredit,
  },
  {
    id: "summer-night",
    label: "夏夜虫鸣",
    en: "NIGHT",
    file: "summer-night.ogg",
    icon: "moon",
    credit: projectCredit,
  },
  { id: "wind", label: "风声", en: "WIND", file: "wind.ogg", icon: "wind", credit: projectCredit },
];

const loopsById = new Map<string, AmbientLoop>(ambientLoops.map((loop) => [loop.id, loop]));

function isLoopId(value: unknown): value is AmbientSoundId {
  return (ambientSoundIds as readonly unknown[]).includes(value);
}

/** A finite number held to [0, 1]; anything else gives the default volume. */
export function clampAmbientVolume(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return defaultAmbientVolume;
  return Math.min(1, Math.max(0, value));
}

/** A catalogue id as itself; empty, missing, "off" and anything unknown as "off". */
export function normalizeAmbientId(value: unknown): AmbientSound {
  return isLoopId(value) ? value : ambientOff;
}

/** The catalogue entry of an id, or null for "off" and unknown ids. */
export function ambientLoopFor(id: unknown): AmbientLoop | null {
  return typeof id === "string" ? (loopsById.get(id) ?? null) : null;
}

/** The served address of a loop; "" for an id outside the catalogue. */
export function ambientUrl(id: unknown): string {
  const loop = ambientLoopFor(id);
  return loop ? ambientFolder + loop.file : "";
}
