// The dialog that adds a word or edits one: validates the fields and hands the word input to
// the page, which saves it; a failing save keeps the form open with its message. An edit hands
// over only the fields the learner changed since the form opened, so a save never writes back a
// field another tab or the assistant changed meanwhile.

import { useId, useState, type FormEvent } from "react";
import { Button, Modal } from "../../shared/kit";
import type { Word, WordGroup, WordInput, WordPatch } from "../../shared/records";
import {
  changedFormFields,
  checkWordForm,
  formToWordInput,
  initialFormValues,
  wordFormSummary,
  type WordFormErrors,
  type WordFormField,
  type WordFormValues,
} from "./word-form";
import { errorMessage } from "../../shared/lib/error-message";

export interface WordFormProps {
  /** The word being edited, or null for a new one. */
  word: Word | null;
  categories: readonly string[];
  groups: readonly WordGroup[];
  defaultCategory: string;
  onCancel: () => void;
  /**
   * `input` is the whole submitted word; `changed` its fields that differ from the values the
   * form opened with (every field for a new word).
   */
  onSubmit: (input: WordInput, changed: WordPatch) => Promise<void>;
}

type TextField = Exclude<WordFormField, "difficulty">;

const difficultyLabels = ["1 · 轻松", "2", "3", "4", "5 · 困难"];

export function WordForm({
  word,
  categories,
  groups,
  defaultCategory,
  onCancel,
  onSubmit,
}: WordFormProps) {
  const formId = useId();
  const categoryListId = useId();
  const [opening] = useState<WordFormValues>(() => initialFormValues(word, defaultCategory));
  const [values, setValues] = useState<WordFormValues>(opening);
  const [errors, setErrors] = useState<WordFormErrors>({});
  const [saveError, setSaveError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const change = <K extends WordFormField>(field: K, value: WordFormValues[K]) => {
    setValues((current) => ({ ...current, [field]: value }));
    setErrors((current) => {
      if (current[field] === undefined) return current;
      const { [field]: _cleared, ...rest } = current;
      return rest;
    });
  };
  const text = (field: TextField) => ({
    value: values[field],
    onChange: (event: { target: { value: string } }) => change(field, event.target.value),
  });

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    const checked = checkWordForm(values);
    if (!checked.ok) {
      setErrors(checked.errors);
      return;
    }
    setErrors({});
    setSaveError(null);
    setSaving(true);
    const input = formToWordInput(checked.data);
    try {
      await onSubmit(input, word ? changedFormFields(opening, input) : input);
    } catch (error) {
      setSaveError(errorMessage(error, "保存失败，请重试"));
      setSaving(false);
    }
  };

  const summary = wordFormSummary(errors);
  const editing = word !== null;

  return (
    <Modal
      open
      wide
      title={editing ? "编辑词条" : "新增词条"}
      subtitle="英文单词 · 中文释义 · 分类与难度"
      onClose={onCancel}
      footer={
        <>
          <Button variant="ghost" onClick={onCancel}>
            取消
          </Button>
          <Button variant="primary" type="submit" form={formId} disabled={saving}>
            {saving ? "正在保存…" : editing ? "保存修改" : "加入词库"}
          </Button>
        </>
      }
    >
      <form id={formId} className="word-form form-grid" noValidate onSubmit={submit}>
        <label className="field field--span2">
          <span className="field__label">英文单词 / 短语 *</span>
          <input
            className={errors.word ? "input input--error" : "input"}
            data-autofocus
            placeholder="例如：reflection"
            spellCheck={false}
            autoComplete="off"
            autoCapitalize="off"
            autoCorrect="off"
            aria-invalid={errors.word ? true : undefined}
            {...text("word")}
          />
          {errors.word ? <span className="field__error">{errors.word}</span> : null}
        </label>
        <label className="field field--span2">
          <span className="field__label">中文释义 *</span>
          <textarea
            className={
              errors.meaningsText ? "input input--textarea input--error" : "input input--textarea"
            }
            rows={3}
            placeholder={"每行一个释义，例如：\n反射\n倒影\n深思"}
            aria-invalid={errors.meaningsText ? true : undefined}
            {...text("meaningsText")}
          />
          <span className="field__hint">用换行或分号分隔多个释义，答题时全部展示。</span>
          {errors.meaningsText ? <span className="field__error">{errors.meaningsText}</span> : null}
        </label>
        <label className="field">
          <span className="field__label">分类</span>
          <input
            className="input"
            list={categoryListId}
            placeholder="核心词汇"
            {...text("category")}
          />
          <datalist id={categoryListId}>
            {categories.map((category) => (
              <option key={category} value={category} />
            ))}
          </datalist>
        </label>
        <label className="field">
          <span className="field__label">练习分组</span>
          <select className="input input--select" {...text("groupId")}>
            <option value="">未分组</option>
            {groups.map((group) => (
              <option key={group.id} value={group.id}>
                {group.enabled ? group.name : `${group.name}（已暂停）`}
              </option>
            ))}
          </select>
          <span className="field__hint">分组的勾选状态会决定组内单词是否参与练习。</span>
        </label>
        <label className="field">
          <span className="field__label">难度</span>
          <select
            className="input input--select"
            value={values.difficulty}
            onChange={(event) => change("difficulty", Number(event.target.value))}
          >
            {difficultyLabels.map((label, index) => (
              <option key={label} value={index + 1}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span className="field__label">音标</span>
          <input className="input" placeholder="/rɪˈflekʃn/" {...text("phonetic")} />
        </label>
        <label className="field field--span2">
          <span className="field__label">标签</span>
          <input className="input" placeholder="考研, 阅读" {...text("tagsText")} />
        </label>
        <label className="field field--span2">
          <span className="field__label">备用答案</span>
          <textarea
            className="input input--textarea"
            rows={2}
            spellCheck={false}
            {...text("acceptedAnswersText")}
          />
          <span className="field__hint">用于拼写变体（如 colour / color），仍要求完全匹配。</span>
        </label>
        <label className="field field--span2">
          <span className="field__label">例句</span>
          <input
            className="input"
            placeholder="答案揭晓后展示，不参与答题。"
            {...text("exampleSentence")}
          />
        </label>
        <label className="field field--span2">
          <span className="field__label">词形 / 备注</span>
          <input
            className="input"
            placeholder="例如：reflect v. 反射；reflective adj. 沉思的"
            {...text("notes")}
          />
        </label>
        {summary !== "" ? (
          <p className="inline-error field--span2" role="alert">
            {summary}
          </p>
        ) : null}
        {saveError ? (
          <p className="inline-error field--span2" role="alert">
            {saveError}
          </p>
        ) : null}
      </form>
    </Modal>
  );
}
