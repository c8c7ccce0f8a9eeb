// Shown once a word-list file is chosen: whether the new words go into a new group, then the
// import itself. A failure stays in the dialog for another try.

import { useState, type FormEvent } from "react";
import { Button, Icon, InlineError, Modal, Toggle } from "../../shared/kit";
import { defaultImportGroupName, importGroupNameMax } from "./import-report";

export interface ImportOptionsDialogProps {
  file: { name: string };
  onClose: () => void;
  /** Runs the import with the new group's name, or null for none; throws when it fails. */
  onImport: (groupName: string | null) => Promise<void>;
}

export function ImportOptionsDialog({ file, onClose, onImport }: ImportOptionsDialogProps) {
  const [createGroup, setCreateGroup] = useState(false);
  const [groupName, setGroupName] = useState(() => defaultImportGroupName(file.name));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const close = () => {
    if (!busy) onClose();
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const name = groupName.trim();
    if (createGroup && name === "") {
      setError("请填写分组名称");
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await onImport(createGroup ? name : null);
    } catch (failure) {
      setError(failure instanceof Error && failure.message !== "" ? failure.message : "导入失败");
      setBusy(false);
    }
  };

  return (
    <Modal
      open
      title="导入设置"
      subtitle="文件已选好，导入前确认是否把这批词放进一个新分组。"
      onClose={close}
    >
      <form className="import-options" onSubmit={submit}>
        <p className="import-options__file">
          <Icon name="upload" size={16} />
          <span>{file.name}</span>
        </p>
        <Toggle
          checked={createGroup}
          disabled={busy}
          label="创建新分组并放入"
          ariaLabel="创建新分组并放入"
          description="本次导入新增的词条会归入该分组；已有词条保留原分组，学习进度不受影响。"
          onChange={(checked) => {
            setCreateGroup(checked);
            setError(null);
          }}
        />
        {createGroup ? (
          <label className="field">
            <span className="field__label">分组名称</span>
            <input
              className="input"
              autoFocus
              maxLength={importGroupNameMax}
              placeholder="例如：导入词表"
              aria-label="导入分组名称"
              value={groupName}
              disabled={busy}
              onChange={(event) => setGroupName(event.target.value)}
            />
          </label>
        ) : null}
        <p className="import-options__note">
          分组只影响练习范围，不会改变学习进度。之后也可以在词库中调整。
        </p>
        <InlineError message={error} />
        <div className="form-actions">
          <Button variant="ghost" onClick={close} disabled={busy}>
            取消
          </Button>
          <Button variant="primary" type="submit" icon="upload" disabled={busy}>
            {busy ? "正在导入…" : "开始导入"}
          </Button>
        </div>
      </form>
    </Modal>
  );
}
