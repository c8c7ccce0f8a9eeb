// The outcome of a file import: the four counts, the group the new words went into, and the
// first 30 records that were turned away.

import { Button, Modal } from "../../shared/kit";
import type { FileImportResult } from "../file-import";
import { issuePosition, reportedIssues } from "./import-report";

export const wordBookReportSubtitle = "有效词条已写入数据库，异常记录不会影响其余条目。";
export const settingsReportSubtitle = "采用逐条校验，异常记录不会打断其余词条的导入。";

export interface ImportReportProps {
  result: FileImportResult;
  subtitle?: string;
  onClose: () => void;
}

export function ImportReport({
  result,
  subtitle = wordBookReportSubtitle,
  onClose,
}: ImportReportProps) {
  const figures = [
    ["新增", result.inserted],
    ["更新", result.updated],
    ["跳过", result.skipped],
    ["无效", result.issues.length],
  ] as const;
  return (
    <Modal
      open
      title="导入结果"
      subtitle={subtitle}
      onClose={onClose}
      footer={
        <Button variant="primary" onClick={onClose}>
          知道了
        </Button>
      }
    >
      <div className="import-report">
        <dl className="import-report__summary">
          {figures.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        {result.group ? (
          <p className="import-report__group">
            已创建分组「{result.group.name}」，本次新增的词条已放入。
          </p>
        ) : null}
        {result.issues.length === 0 ? (
          <p className="import-report__ok">全部记录均已通过校验。</p>
        ) : (
          <ol className="import-issues">
            {reportedIssues(result.issues).map((issue, position) => (
              <li key={position}>
                <span>{issuePosition(issue)}</span>
                <div>
                  <strong>{issue.word === "" ? "（无单词）" : issue.word}</strong>
                  <p>{issue.message}</p>
                </div>
              </li>
            ))}
          </ol>
        )}
      </div>
    </Modal>
  );
}
