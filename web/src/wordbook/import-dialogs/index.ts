export { ImportOptionsDialog, type ImportOptionsDialogProps } from "./ImportOptionsDialog";
export {
  ImportReport,
  settingsReportSubtitle,
  wordBookReportSubtitle,
  type ImportReportProps,
} from "./ImportReport";
export { ImportGuideDialog } from "./ImportGuideDialog";
export { defaultImportGroupName, reportedIssueLimit } from "./import-report";
