// Catches any error thrown while rendering below it and puts the failure card in place of the
// whole tree; the only way back is a reload.

import { Component, type ErrorInfo, type ReactNode } from "react";
import { FailureScreen } from "./BootScreens";
import { logDiagnostic, saveDiagnostics } from "../../shared/diagnostics/diagnostics-log";
import { errorMessage } from "../../shared/lib/error-message";

interface BoundaryState {
  error: Error | null;
  savedPath: string | null;
  exportError: string | null;
}

export const exportFailedFallback = "诊断日志导出失败";

function asError(thrown: unknown): Error {
  return thrown instanceof Error ? thrown : new Error(String(thrown));
}

export class RenderErrorBoundary extends Component<{ children: ReactNode }, BoundaryState> {
  override state: BoundaryState = { error: null, savedPath: null, exportError: null };

  static getDerivedStateFromError(thrown: unknown): Partial<BoundaryState> {
    return { error: asError(thrown) };
  }

  override componentDidCatch(thrown: unknown, info: ErrorInfo): void {
    const error = asError(thrown);
    const detail = `${error.stack ?? ""}\n${info.componentStack ?? ""}`;
    logDiagnostic("react", error.message, detail);
  }

  private readonly exportLog = async () => {
    try {
      const saved = await saveDiagnostics();
      this.setState({ savedPath: saved || null, exportError: null });
    } catch (failure) {
      this.setState({ savedPath: null, exportError: errorMessage(failure, exportFailedFallback) });
    }
  };

  override render(): ReactNode {
    const { error, savedPath, exportError } = this.state;
    if (error === null) return this.props.children;
    return (
      <FailureScreen
        eyebrow="RENDER FAILURE"
        heading="纸张卡住了"
        message={error.message}
        hint="界面遇到了未处理的错误。可以先重新载入；如果反复出现，请导出诊断日志以便排查。日志只包含错误信息与技术环境，不包含单词内容、学习记录或 API Key。"
        onExport={() => void this.exportLog()}
      >
        {savedPath !== null ? <p className="boot-card__hint">已导出：{savedPath}</p> : null}
        {exportError !== null ? (
          <p className="inline-error" role="alert">
            {exportError}
          </p>
        ) : null}
      </FailureScreen>
    );
  }
}
