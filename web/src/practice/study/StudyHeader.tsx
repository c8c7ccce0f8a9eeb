// The strip above the sheet: the way back, what is being practised, and the switches.

import type { ReactNode } from "react";
import { Link } from "react-router-dom";
import { Button, Icon } from "../../shared/kit";
import { SoundToggle, type SoundToggleLook } from "../../sound/SoundToggle";

export interface StudyHeaderProps {
  title: ReactNode;
  subtitle: ReactNode;
  /** Shows "更换模式"; absent in the mode chooser. */
  onChangeMode?: () => void;
}

const soundOn: SoundToggleLook = {
  className: "sound-status is-on",
  title: "切换音效",
  label: "音效 ON",
};
const soundOff: SoundToggleLook = {
  className: "sound-status is-off",
  title: "切换音效",
  label: "音效 OFF",
};

export function StudyHeader({ title, subtitle, onChangeMode }: StudyHeaderProps) {
  return (
    <header className="study-top">
      <Link to="/" className="back-link">
        <Icon name="arrow-left" size={16} /> 返回书桌
      </Link>
      <div className="study-top__center">
        <div className="study-mode">{title}</div>
        <div className="study-progress-text">{subtitle}</div>
      </div>
      <div className="study-top__right">
        {onChangeMode ? (
          <Button variant="ghost" size="sm" className="study-mode-switch" onClick={onChangeMode}>
            更换模式
          </Button>
        ) : null}
        <SoundToggle on={soundOn} off={soundOff} />
      </div>
    </header>
  );
}
