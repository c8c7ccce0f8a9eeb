// The page's one gateway, chosen once when the script loads and never replaced.

import { hasHostBridge } from "../bridge";
import { DesktopGateway, desktopKind } from "./desktopGateway";
import type { CommandGateway } from "./types";
import { alwaysOpen, type OpenWatch } from "./open-status";
import { BroadcastTabChanges, noTabChanges, type TabChanges } from "./tab-changes";
import { WebDatabase } from "./web-layout";
import { WebGateway } from "./webGateway";
import { WriteWatch } from "./write-watch";

/**
 * The changes other tabs of the page commit to the browser store, and this tab's own. The
 * desktop window is the only one on its database, so it hears nothing.
 */
export const tabChanges: TabChanges = hasHostBridge() ? noTabChanges : new BroadcastTabChanges();

/** Counts the writes made through `gateway`, so that a read may be reused until the next one. */
export const writeWatch = new WriteWatch();
tabChanges.subscribe(() => writeWatch.noteOutsideWrite());
const webDatabase = hasHostBridge() ? null : new WebDatabase();
export const gateway: CommandGateway = writeWatch.watch(
  webDatabase ? new WebGateway(webDatabase, Date.now, tabChanges) : new DesktopGateway(),
);
/** How far the store's first open has got (the browser store may wait, or move an old book). */
export const openStatus: Pick<OpenWatch, "get" | "subscribe"> = webDatabase?.status ?? alwaysOpen;
export const kind: string = gateway.kind;
export const isDesktop: boolean = kind === desktopKind;

export { toCommandError, databaseFailureMessage } from "./commandError";
export { DesktopGateway, desktopKind, invokeCommand } from "./desktopGateway";
export { WebGateway, webKind, webStoragePath } from "./webGateway";
export { WebDatabase, legacyBackupsKey, legacyBookKey, moveFailedMessage } from "./web-layout";
export type { OpenStatus } from "./open-status";
export { WriteWatch, type WriteMark } from "./write-watch";
export { BroadcastTabChanges, type TabChanges } from "./tab-changes";
export type {
  BackupInfo,
  CommandGateway,
  ImportIssue,
  ImportResult,
  RecordedReview,
  ReviewEntry,
  ReviewStep,
  Settings,
} from "./types";
