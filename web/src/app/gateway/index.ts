// The page's one gateway, chosen once when the script loads and never replaced.

import { hasHostBridge } from "../bridge";
import { DesktopGateway, desktopKind } from "./desktopGateway";
import type { CommandGateway } from "./types";
import { WebGateway } from "./webGateway";

export const gateway: CommandGateway = hasHostBridge() ? new DesktopGateway() : new WebGateway();
export const kind: string = gateway.kind;
export const isDesktop: boolean = kind === desktopKind;

export { toCommandError, databaseFailureMessage } from "./commandError";
export { DesktopGateway, desktopKind, invokeCommand } from "./desktopGateway";
export { WebGateway, webKind, webDbKey, webBackupsKey, webStoragePath } from "./webGateway";
export type { BackupInfo, CommandGateway, ImportIssue, ImportResult, Settings } from "./types";
