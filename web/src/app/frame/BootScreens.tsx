// The cards shown instead of the frame: the quiet one while the page boots, and the failure card
// that the boot gate and the render-error boundary share.

import type { ReactNode } from "react";
import { saveDiagnostics } from "../../shared/diagnostics/diagnostics-log";
import type { OpenStatus } from "../../shared/gateway";
import { Button } from "../../shared/kit";

export const productMark = "Q";

export const bootHints = {
  opening: "初始化本地数据库与初始词库…",
  blocked:
    "笔耕墨语还在另一个标签页或窗口中以旧版本打开，要等它让出本地数据库。关闭或刷新那个页面后，这里会自动继续。",
  moving:
    "正在把词库搬进新的存储，只在更新后第一次打开时进行一次。中途关闭不会丢失内容，但下次打开会从头再搬。",
  reading: "正在读取原来的词库…",
  moved: (moved: number, total: number) =>
    `已搬移 ${moved.toLocaleString("zh-CN")} / ${total.toLocaleString("zh-CN")} 条记录`,
} as const;

/** The quiet card while the page boots; it says why when the store waits or moves a book. */
export function BootLoadingScreen({ status }: { status: OpenStatus }) {
  const moving = status.phase === "moving" ? status : null;
  const hint =
    status.phase === "blocked" ? bootHints.blocked : moving ? bootHints.moving : bootHints.opening;
  return (
    <div className="boot-screen">
      <div className="boot-card boot-card--quiet" role="status">
        <div className="boot-mark" aria-hidden="true">
          {productMark}
        </div>
        <p className="eyebrow">QUILLPAD · 笔耕墨语</p>
        <h1>正在装纸、上墨。</h1>
        <div className="boot-line" aria-hidden="true" />
        <p className="boot-card__hint">{hint}</p>
        {moving && (
          <div className="boot-card__progress">
            <progress
              max={moving.total ?? undefined}
              value={moving.total === null ? undefined : moving.moved}
              aria-label="词库搬移进度"
            />
            {/* The bar carries the figure for assistive technology; the count changes too
                often to be read out each time. */}
            <p aria-live="off">
              {moving.total === null
                ? bootHints.reading
                : bootHints.moved(moving.moved, moving.total)}
            </p>
          </div>
        )}
      </div>
    </div>
  );
}

export function reloadPage(): void {
  window.location.reload();
}

export interface FailureScreenProps {
  eyebrow: string;
  heading: string;
  message: string;
  hint: string;
  onExport: () => void;
  /** Lines below the buttons (the outcome of an export). */
  children?: ReactNode;
}

export function FailureScreen({
  eyebrow,
  heading,
  message,
  hint,
  onExport,
  children,
}: FailureScreenProps) {
  return (
    <div className="boot-screen boot-screen--error">
      <div className="boot-card">
        <div className="boot-mark" aria-hidden="true">
          {productMark}
        </div>
        <p className="eyebrow">{eyebrow}</p>
        <h1>{heading}</h1>
        <p className="boot-card__message">{message}</p>
        <p className="boot-card__hint">{hint}</p>
        <div className="boot-card__actions">
          <Button variant="primary" icon="refresh" onClick={reloadPage}>
            重新载入
          </Button>
          <Button icon="download" onClick={onExport}>
            导出诊断日志
          </Button>
        </div>
        {children}
      </div>
    </div>
  );
}

export function BootFailureScreen({ message }: { message: string }) {
  const exportLog = () => {
    saveDiagnostics().catch(() => {
      // The learner can still reload; nothing more to show on this screen.
    });
  };
  return (
    <FailureScreen
      eyebrow="BOOT FAILURE"
      heading="纸张没有装好"
      message={message}
      hint="请确认程序有写入本地应用数据目录的权限，然后重新启动。浏览器预览模式使用 localStorage。"
      onExport={exportLog}
    />
  );
}
