// The settings page ("/settings"): practice, sound and speech, the ambient loop, the data and
// its backups, and the program's facts.

import { useEffect } from "react";
import { Icon } from "../shared/kit";
import { wordBookStore } from "../wordbook/wordbook-store";
import { AmbientPicker } from "../sound/AmbientPicker";
import { AboutPanel } from "./AboutPanel";
import { onDesktop } from "./archive-store";
import { ArchivePanel, reloadBackups } from "./ArchivePanel";
import { desktopHostName } from "./host-texts";
import { PanelHead } from "./PanelHead";
import { PracticePanel } from "./PracticePanel";
import { SoundPanel } from "./SoundPanel";

function EnvironmentBadge() {
  return onDesktop ? (
    <span className="env-badge env-badge--desktop">
      {[desktopHostName, "SQLite"].map((part) => part.toUpperCase()).join(" · ")}
    </span>
  ) : (
    <span className="env-badge env-badge--web">BROWSER FALLBACK</span>
  );
}

export function SettingsPage() {
  useEffect(() => {
    void reloadBackups();
    void wordBookStore.getState().load();
  }, []);

  return (
    <section className="page page-enter settings-page">
      <header className="page-head">
        <div>
          <p className="eyebrow">TUNE · 调整机器</p>
          <h1>设置</h1>
          <p className="page-head__lead">
            所有设置保存在本地数据库。音效缺失时会自动使用 Web Audio 回退。
          </p>
        </div>
        <div className="page-head__meta">
          <EnvironmentBadge />
        </div>
      </header>

      <div className="settings-grid">
        <PracticePanel />
        <SoundPanel />
        <section className="panel settings-panel settings-panel--wide">
          <PanelHead eyebrow="AMBIENT" title="环境音">
            <Icon name="music" size={18} />
          </PanelHead>
          <AmbientPicker />
        </section>
        <ArchivePanel />
        <AboutPanel />
      </div>
    </section>
  );
}
