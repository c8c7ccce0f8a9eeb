// The page's one gateway, chosen once when the script loads and never replaced.

import { hasHostBridge } from "../bridge";
import { DesktopGateway, desktopKind } from "./desktopGateway";
import type { CommandGateway } from "./types";
import { WebGateway } from "./webGateway";
import { WriteWatch } from "./write-watch";

/** Counts the writes made through `gateway`, so that a read may be reused until the next one. */
export const writeWatch = new WriteWatch();
export const gateway: CommandGateway = writeWatch.watch(
  hasHostBridge() ? new DesktopGateway() : new WebGateway(),
);
export const kind: string = gateway.kind;
export const isDesktop: boolean = kind === desktopKind;

export { toCommandError, databaseFailureMessage } from "./commandError";
export { DesktopGateway, desktopKind, invokeCommand } from "./desktopGateway";
export { WebGateway, webKind, webDbKey, webBackupsKey, webStoragePath } from "./webGateway";
export { WriteWatch, type WriteMark } from "./write-watch";
export type { BackupInfo, CommandGateway, ImportIssue, ImportResult, Settings } from "./types";
