// The row of group chips above the word table: create, rename, pause and delete groups, and
// open the manager that moves words in and out of one. Every action's failure stays here.

import { useState, type FormEvent } from "react";
import { Button, Icon, InlineError, Modal } from "../../shared/kit";
import type { WordGroup } from "../../shared/records";
import { errorMessage } from "../../shared/lib/error-message";
import { DeleteDialog } from "../DeleteDialog";

export interface GroupBarProps {
  groups: readonly WordGroup[];
  counts: ReadonlyMap<string, number>;
  onCreate: (name: string) => Promise<void>;
  onRename: (id: string, name: string) => Promise<void>;
  onDelete: (id: string) => Promise<void>;
  onToggle: (id: string, enabled: boolean) => Promise<void>;
  onManage: (group: WordGroup) => void;
}

const groupNameMax = 30;

const groupBarHint =
  "分组和单词左侧的复选框共同决定出题范围；上方切换练习池或听写池后，复选框只改当前池的勾选。" +
  "点分组右侧的 + 可批量加入或移出单词；取消勾选分组会暂停整组，练习与听写都不再出题。";

/** The one dialog that names a new group or renames one. */
function GroupNameDialog({
  group,
  onClose,
  onSave,
}: {
  group: WordGroup | null;
  onClose: () => void;
  onSave: (name: string) => Promise<void>;
}) {
  const [name, setName] = useState(group?.name ?? "");
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const renaming = group !== null;
  const close = () => {
    if (!saving) onClose();
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving || name.trim() === "") return;
    setSaving(true);
    setError(null);
    try {
      await onSave(name);
    } catch (failure) {
      setError(errorMessage(failure, "分组保存失败"));
      setSaving(false);
    }
  };

  return (
    <Modal
      open
      title={renaming ? "重命名分组" : "新建分组"}
      subtitle="分组只影响练习范围，不会改变单词的学习进度。"
      onClose={close}
    >
      <form className="group-form" onSubmit={submit}>
        <label className="field">
          <span className="field__label">分组名称</span>
          <input
            className="input"
            data-autofocus
            maxLength={groupNameMax}
            placeholder="例如：阅读高频词"
            value={name}
            disabled={saving}
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        <InlineError message={error} />
        <div className="form-actions">
          <Button variant="ghost" onClick={close} disabled={saving}>
            取消
          </Button>
          <Button variant="primary" type="submit" disabled={saving || name.trim() === ""}>
            {saving ? "正在保存…" : renaming ? "保存名称" : "创建分组"}
          </Button>
        </div>
      </form>
    </Modal>
  );
}

function GroupDeleteDialog({
  group,
  count,
  onClose,
  onDelete,
}: {
  group: WordGroup;
  count: number;
  onClose: () => void;
  onDelete: () => Promise<void>;
}) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const confirm = async () => {
    setBusy(true);
    setError(null);
    try {
      await onDelete();
    } catch (failure) {
      setError(errorMessage(failure, "分组删除失败"));
      setBusy(false);
    }
  };
  return (
    <DeleteDialog
      title="删除这个分组？"
      subtitle="组内单词与学习进度都会保留，删除后它们会变成未分组。"
      busy={busy}
      onConfirm={() => void confirm()}
      onClose={onClose}
    >
      <span className="confirm-word">{group.name}</span>
      <p>共 {count} 个单词将移出该分组。</p>
      <InlineError message={error} />
    </DeleteDialog>
  );
}

type NameDialog = { kind: "create" } | { kind: "rename"; group: WordGroup };

export function GroupBar({
  groups,
  counts,
  onCreate,
  onRename,
  onDelete,
  onToggle,
  onManage,
}: GroupBarProps) {
  const [nameDialog, setNameDialog] = useState<NameDialog | null>(null);
  const [deleting, setDeleting] = useState<WordGroup | null>(null);
  const [error, setError] = useState<string | null>(null);

  const toggle = async (group: WordGroup, enabled: boolean) => {
    setError(null);
    try {
      await onToggle(group.id, enabled);
    } catch (failure) {
      setError(errorMessage(failure, "分组状态保存失败"));
    }
  };

  return (
    <section className="group-bar" aria-label="练习分组">
      <div className="group-bar__head">
        <div>
          <p className="eyebrow">STUDY GROUPS · 练习分组</p>
          <p className="group-bar__hint">{groupBarHint}</p>
        </div>
        <Button size="sm" icon="plus" onClick={() => setNameDialog({ kind: "create" })}>
          新建分组
        </Button>
      </div>
      {groups.length === 0 ? (
        <p className="group-bar__empty">还没有分组。新建分组后，点击分组右侧的 + 把单词加进来。</p>
      ) : (
        <ul className="group-chips">
          {groups.map((group) => (
            <li key={group.id} className={group.enabled ? "group-chip is-on" : "group-chip is-off"}>
              <label className="group-chip__toggle">
                <input
                  type="checkbox"
                  checked={group.enabled}
                  aria-label={`启用分组 ${group.name}`}
                  onChange={(event) => void toggle(group, event.target.checked)}
                />
                <span className="group-chip__name">{group.name}</span>
                <span className="group-chip__count">{counts.get(group.id) ?? 0}</span>
              </label>
              <button
                type="button"
                className="group-chip__action"
                aria-label={`管理分组 ${group.name} 的单词`}
                title="往分组中添加或移出单词"
                onClick={() => onManage(group)}
              >
                <Icon name="plus" size={14} />
              </button>
              <button
                type="button"
                className="group-chip__action"
                aria-label={`重命名分组 ${group.name}`}
                title="重命名分组"
                onClick={() => setNameDialog({ kind: "rename", group })}
              >
                <Icon name="edit" size={14} />
              </button>
              <button
                type="button"
                className="group-chip__action group-chip__action--danger"
                aria-label={`删除分组 ${group.name}`}
                title="删除分组"
                onClick={() => setDeleting(group)}
              >
                <Icon name="trash" size={14} />
              </button>
            </li>
          ))}
        </ul>
      )}
      <InlineError message={error} />
      {nameDialog ? (
        <GroupNameDialog
          group={nameDialog.kind === "rename" ? nameDialog.group : null}
          onClose={() => setNameDialog(null)}
          onSave={async (name) => {
            if (nameDialog.kind === "rename") await onRename(nameDialog.group.id, name);
            else await onCreate(name);
            setNameDialog(null);
          }}
        />
      ) : null}
      {deleting ? (
        <GroupDeleteDialog
          group={deleting}
          count={counts.get(deleting.id) ?? 0}
          onClose={() => setDeleting(null)}
          onDelete={async () => {
            await onDelete(deleting.id);
            setDeleting(null);
          }}
        />
      ) : null}
    </section>
  );
}
