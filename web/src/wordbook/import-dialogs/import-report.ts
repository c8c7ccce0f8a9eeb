// The fixed rules of the import dialogs: the group name proposed for a chosen file and the part
// of an import's issues the report lists.

import type { ImportIssue } from "../../shared/gateway";

export const importGroupNameMax = 30;
const fallbackImportGroupName = "导入词表";

/** The file's name without a final ".json" (any case), or "导入词表"; at most 30 characters. */
export function defaultImportGroupName(fileName: string): string {
  const name = fileName.replace(/\.json$/i, "").trim();
  return (name === "" ? fallbackImportGroupName : name).slice(0, importGroupNameMax);
}

export const reportedIssueLimit = 30;

/** The issues the report lists: the first 30. */
export function reportedIssues(issues: readonly ImportIssue[]): ImportIssue[] {
  return issues.slice(0, reportedIssueLimit);
}

/** "#" and the one-based position; a whole-file issue (index -1) shows "#0". */
export function issuePosition(issue: ImportIssue): string {
  return `#${issue.index + 1}`;
}
