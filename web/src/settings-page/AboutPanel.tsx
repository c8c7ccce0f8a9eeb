import { appVersion } from "../shared/diagnostics/diagnostics-log";
import { desktopHostMajorVersion, desktopHostName } from "./host-texts";
import { PanelHead } from "./PanelHead";

const aboutRows: ReadonlyArray<[string, string]> = [
  ["程序", "Quillpad · 笔耕墨语"],
  ["版本", appVersion],
  ["技术栈", `${desktopHostName} ${desktopHostMajorVersion} · React · SQLite`],
  ["网络", "完全离线，无远程 API"],
];

export function AboutPanel() {
  return (
    <section className="panel settings-panel">
      <PanelHead eyebrow="ABOUT" title="关于" />
      <dl className="about-list">
        {aboutRows.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      <p className="about-note">
        学习状态与复习日志保存在本机 SQLite。关闭程序不会丢失数据；卸载或迁移前请先导出 JSON。
      </p>
    </section>
  );
}
