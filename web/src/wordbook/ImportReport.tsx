// The outcome of a file import: the four counts, the new group, and the rejected records.

import { Button, Modal } from "../app/kit";
import type { FileImportResult } from "./file-import";

export const shownImportIssues = 30;

export interface ImportReportProps {
  result: FileImportResult;
  subtitle: string;
  onClose: () => void;
}

export function ImportReport({ result, subtitle, onClose }: ImportReportProps) {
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
          {figures.map(([label, count]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{count}</dd>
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
            {result.issues.slice(0, shownImportIssues).map((issue, position) => (
              <li key={position}>
                <span>#{issue.index + 1}</span>
                <div>
                  <strong>{issue.word || "（无单词）"}</strong>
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
