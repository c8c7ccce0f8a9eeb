import type { SVGProps } from "react";

// A circle written as two arcs, so every drawing stays a list of paths.
const circle = (cx: number, cy: number, r: number) =>
  `M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0`;

const speaker = "M4 9.5h3.5L12 5.5v13l-4.5-4H4z";
const tray = "M4 15.5V20h16v-4.5";

/** Line drawings on a 24 x 24 grid, one list of path data per icon. */
export const iconPaths = {
  home: ["M3 10.5 12 3l9 7.5", "M5 9v11h14V9", "M10 20v-6h4v6"],
  book: [
    "M5 4.5A1.5 1.5 0 0 1 6.5 3H19v18H6.5A1.5 1.5 0 0 1 5 19.5z",
    "M5 19.5A1.5 1.5 0 0 1 6.5 18H19",
    "M9 7h6",
  ],
  chart: ["M4 20h16", "M6 20v-6h3v6", "M10.5 20V7h3v13", "M15 20V10h3v10"],
  gear: [
    circle(12, 12, 6.5),
    circle(12, 12, 2.5),
    "M12 2.5v3",
    "M12 18.5v3",
    "M2.5 12h3",
    "M18.5 12h3",
    "M5.3 5.3l2.1 2.1",
    "M16.6 16.6l2.1 2.1",
    "M5.3 18.7l2.1-2.1",
    "M16.6 7.4l2.1-2.1",
  ],
  "arrow-left": ["M19 12H5", "M11 6l-6 6 6 6"],
  "arrow-right": ["M5 12h14", "M13 6l6 6-6 6"],
  cards: [
    "M4 8h10a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1z",
    "M7 8V5a1 1 0 0 1 1-1h11a1 1 0 0 1 1 1v11a1 1 0 0 1-1 1h-5",
  ],
  sound: [speaker, "M15.5 9a4 4 0 0 1 0 6", "M18 6.5a7.5 7.5 0 0 1 0 11"],
  mute: [speaker, "M16 9.5l5 5", "M21 9.5l-5 5"],
  plus: ["M12 5v14", "M5 12h14"],
  search: [circle(11, 11, 6.5), "M16 16l4.5 4.5"],
  download: ["M12 3.5v11", "M7.5 10l4.5 4.5 4.5-4.5", tray],
  upload: ["M12 15V4", "M7.5 8.5 12 4l4.5 4.5", tray],
  trash: ["M4 7h16", "M9.5 7V4.5h5V7", "M6 7l1 13h10l1-13", "M10 11v5.5", "M14 11v5.5"],
  edit: ["M4 20l1-4.5L16 4.5a2.1 2.1 0 0 1 3 3L8 18.5z", "M14 6.5l3 3"],
  skip: ["M6 5.5v13l9-6.5z", "M18 5.5v13"],
  question: [circle(12, 12, 9), "M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .8-1 1.5v.7", "M12 17h.01"],
  hint: [
    "M12 3a6 6 0 0 0-3.5 10.9c.6.5 1 1.2 1 2V16h5v-.1c0-.8.4-1.5 1-2A6 6 0 0 0 12 3z",
    "M9.5 18.5h5",
    "M10.5 21h3",
  ],
  check: ["M5 12.5l4.5 4.5L19 7.5"],
  refresh: [
    "M19.5 10A8 8 0 0 0 5.3 7.5",
    "M5 3.5V7.5h4",
    "M4.5 14a8 8 0 0 0 14.2 2.5",
    "M19 20.5v-4h-4",
  ],
  clock: [circle(12, 12, 9), "M12 7v5l3.5 2"],
  target: [circle(12, 12, 9), circle(12, 12, 5.5), circle(12, 12, 2)],
  flame: [
    "M12 3c.5 3.5 5 5.5 5 10.5a5 5 0 0 1-10 0c0-2.5 1.5-4 2.5-5 .3 1.8 1.2 2.8 2.2 3.2C11 9.5 11.2 6 12 3z",
  ],
  music: ["M9 18V5.5l11-2V16", circle(6, 18, 3), circle(17, 16, 3)],
  rain: [
    "M6.5 14.5a3.5 3.5 0 0 1 0-7 5 5 0 0 1 9.6-1.2A4.2 4.2 0 1 1 17 14.5z",
    "M8.5 17.5l-1 2.5",
    "M12.5 17.5l-1 2.5",
    "M16.5 17.5l-1 2.5",
  ],
  coffee: [
    "M4 10h12v5a5 5 0 0 1-5 5H9a5 5 0 0 1-5-5z",
    "M16 11h1.5a2.5 2.5 0 0 1 0 5H16",
    "M7 7c-.8-1 .8-2 0-3.5",
    "M10 7c-.8-1 .8-2 0-3.5",
    "M13 7c-.8-1 .8-2 0-3.5",
  ],
  bird: [
    "M3 12c2.5-.8 5 .2 7 2.2C11 9.5 14 6.5 18 6.5l3 1-2.2 1.4C18.5 14.5 15 18 9.5 18c-2 0-3.8-.5-5-1.5 2 0 3.6-.7 4.6-2C7 13.6 5 12.6 3 12z",
    "M10 14.2c1.2-2 2.8-3.2 4.5-3.7",
  ],
  moon: ["M20 14.5A8 8 0 1 1 9.5 4a6.5 6.5 0 0 0 10.5 10.5z"],
  wind: [
    "M3 8h10a2.5 2.5 0 1 0-2.5-2.5",
    "M3 12h15a2.5 2.5 0 1 1-2.5 2.5",
    "M3 16h7a2 2 0 1 1-2 2",
  ],
  copy: [
    "M9 9h10a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H9a1 1 0 0 1-1-1V10a1 1 0 0 1 1-1z",
    "M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1",
  ],
  star: ["M12 3l2.8 5.7 6.2.9-4.5 4.4 1 6.2L12 17.3 6.5 20.2l1-6.2L3 9.6l6.2-.9z"],
  bookmark: ["M6 3.5h12V21l-6-4.5L6 21z"],
  enter: ["M19 5v6a3 3 0 0 1-3 3H5", "M9 10l-4 4 4 4"],
  sparkles: [
    "M10 4c.6 3.6 2.4 5.4 6 6-3.6.6-5.4 2.4-6 6-.6-3.6-2.4-5.4-6-6 3.6-.6 5.4-2.4 6-6z",
    "M18 2.5c.3 1.4.9 2 2.3 2.3-1.4.3-2 .9-2.3 2.3-.3-1.4-.9-2-2.3-2.3 1.4-.3 2-.9 2.3-2.3z",
    "M17.5 15c.3 1.6 1 2.3 2.5 2.5-1.5.3-2.2 1-2.5 2.5-.3-1.5-1-2.2-2.5-2.5 1.5-.2 2.2-.9 2.5-2.5z",
  ],
  send: ["M21 3 3 10.5l7 3 3 7z", "M10 13.5 21 3"],
  stop: ["M7 6h10a1 1 0 0 1 1 1v10a1 1 0 0 1-1 1H7a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1z"],
  ai: [
    "M6 8h12a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2v-8a2 2 0 0 1 2-2z",
    circle(12, 3.5, 1),
    "M12 4.5V8",
    "M9 12.5v1",
    "M15 12.5v1",
    "M9.5 16.5c1.5 1 3.5 1 5 0",
  ],
  folder: [
    "M3 6.5A1.5 1.5 0 0 1 4.5 5H9l2 2.5h8.5A1.5 1.5 0 0 1 21 9v9.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z",
  ],
  x: ["M6 6l12 12", "M18 6 6 18"],
} as const satisfies Record<string, readonly string[]>;

export type IconName = keyof typeof iconPaths;

export const iconNames = Object.keys(iconPaths) as IconName[];

function pathsOf(name: string): readonly string[] {
  return Object.hasOwn(iconPaths, name) ? iconPaths[name as IconName] : [];
}

export interface IconProps extends SVGProps<SVGSVGElement> {
  name: IconName;
  size?: number;
}

/** An inline line icon; a name outside the table draws an empty icon. */
export function Icon({ name, size = 18, ...rest }: IconProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {pathsOf(name).map((d, index) => (
        <path key={index} d={d} />
      ))}
    </svg>
  );
}
