// The sidebar's entries and the title each page shows in the frame.

import type { IconName } from "../../shared/kit";

export interface NavItem {
  to: string;
  label: string;
  en: string;
  icon: IconName;
  /** Only the exact path marks the entry active (the desk); the others match by prefix. */
  end: boolean;
}

export const navItems: readonly NavItem[] = [
  { to: "/", label: "今日", en: "DESK", icon: "home", end: true },
  { to: "/study", label: "练习", en: "TYPE", icon: "target", end: false },
  { to: "/learn", label: "学习", en: "READ", icon: "cards", end: false },
  { to: "/words", label: "词库", en: "WORDS", icon: "book", end: false },
  { to: "/stats", label: "统计", en: "LEDGER", icon: "chart", end: false },
  { to: "/settings", label: "设置", en: "TUNE", icon: "gear", end: false },
];

export const pageTitles: Readonly<Record<string, string>> = {
  "/": "今日书桌",
  "/study": "练习",
  "/learn": "学习",
  "/words": "词库",
  "/stats": "统计",
  "/settings": "设置",
  "/card": "词卡",
};

export const fallbackPageTitle = "笔耕墨语";

/** The title of the page at `pathname`, keyed by "/" or "/" plus its first path segment. */
export function pageTitleFor(pathname: string): string {
  const first = pathname.split("/").find((segment) => segment !== "");
  const key = first === undefined ? "/" : `/${first}`;
  return Object.hasOwn(pageTitles, key) ? (pageTitles[key] as string) : fallbackPageTitle;
}
