// The sidebar's ambient button: names the chosen loop and opens the picker in a dialog.

import { useState } from "react";
import { Icon, Modal } from "../shared/kit";
import { useSettingsStore } from "../settings/settings-store";
import { ambientLoopFor } from "./ambient-catalogue";
import { AmbientPicker } from "./AmbientPicker";

export function AmbientButton() {
  const [open, setOpen] = useState(false);
  const ambientSound = useSettingsStore((state) => state.settings.ambientSound);
  const loop = ambientLoopFor(ambientSound);
  return (
    <>
      <button
        type="button"
        className={loop ? "sound-toggle sound-toggle--on" : "sound-toggle"}
        title={loop ? `环境音：${loop.label}` : "选择环境音"}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen(true)}
      >
        <Icon name="music" size={16} />
        <span>{loop ? `环境音 · ${loop.label}` : "环境音"}</span>
      </button>
      <Modal
        open={open}
        title="环境音"
        subtitle="独立于打字机音效，切换页面不会中断。首次播放若无声音，点按页面任意位置即可解锁。"
        onClose={() => setOpen(false)}
      >
        <AmbientPicker />
      </Modal>
    </>
  );
}
