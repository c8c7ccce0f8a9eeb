// The word form's values, their validation and the word input they become.

import { z } from "zod";
import {
  changedWordFields,
  fallbackCategory,
  fallbackDifficulty,
  type Word,
  type WordInput,
  type WordPatch,
} from "../../shared/records";

/** The form's fields, all texts except the difficulty; `groupId` is empty for no group. */
export interface WordFormValues {
  word: string;
  meaningsText: string;
  acceptedAnswersText: string;
  phonetic: string;
  exampleSentence: string;
  notes: string;
  category: string;
  groupId: string;
  tagsText: string;
  difficulty: number;
}

export type WordFormField = keyof WordFormValues;

/** The labels the summary line names, in the order of the form. */
export const wordFormLabels: Record<WordFormField, string> = {
  word: "英文单词",
  meaningsText: "中文释义",
  category: "分类",
  groupId: "练习分组",
  difficulty: "难度",
  acceptedAnswersText: "备用答案",
  phonetic: "音标",
  exampleSentence: "例句",
  notes: "词形 / 备注",
  tagsText: "标签",
};

const fieldOrder = Object.keys(wordFormLabels) as WordFormField[];

/** Meanings or accepted answers: one per line, or separated by semicolons of either width. */
export function splitMeanings(text: string): string[] {
  return text
    .split(/\r\n|[\n\r；;]/)
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

/** Tags: separated by commas of either width, the enumeration comma or line breaks. */
export function splitTags(text: string): string[] {
  return text
    .split(/\r\n|[\n\r,，、]/)
    .map((part) => part.trim())
    .filter((part) => part !== "");
}

const optionalText = z.string().default("");

export const wordFormSchema = z.object({
  word: z.string().trim().min(1, "请输入英文单词"),
  meaningsText: z.string().refine((text) => splitMeanings(text).length > 0, "至少填写一个中文释义"),
  acceptedAnswersText: optionalText,
  phonetic: optionalText,
  exampleSentence: optionalText,
  notes: optionalText,
  category: z.string().trim().default(fallbackCategory),
  groupId: optionalText,
  tagsText: optionalText,
  difficulty: z
    .number()
    .int("难度必须是 1–5 的整数")
    .min(1, "难度必须为 1–5")
    .max(5, "难度必须为 1–5"),
});

export type WordFormData = z.infer<typeof wordFormSchema>;

export type WordFormErrors = Partial<Record<WordFormField, string>>;

export type WordFormCheck =
  { ok: true; data: WordFormData } | { ok: false; errors: WordFormErrors };

/** Validates the values; on failure each failing field keeps only its first message. */
export function checkWordForm(values: WordFormValues): WordFormCheck {
  const parsed = wordFormSchema.safeParse(values);
  if (parsed.success) return { ok: true, data: parsed.data };
  const errors: WordFormErrors = {};
  for (const issue of parsed.error.issues) {
    const field = issue.path[0] as WordFormField;
    errors[field] ??= issue.message;
  }
  return { ok: false, errors };
}

/** One line naming every failing field with its message, in the order of the form. */
export function wordFormSummary(errors: WordFormErrors): string {
  return fieldOrder
    .filter((field) => errors[field] !== undefined)
    .map((field) => `${wordFormLabels[field]}：${errors[field]}`)
    .join("；");
}

const textOrNull = (text: string) => (text === "" ? null : text);

/** The word input of validated form values. */
export function formToWordInput(data: WordFormData): WordInput {
  return {
    word: data.word,
    meanings: splitMeanings(data.meaningsText),
    acceptedAnswers: splitMeanings(data.acceptedAnswersText),
    phonetic: textOrNull(data.phonetic),
    exampleSentence: textOrNull(data.exampleSentence),
    notes: textOrNull(data.notes),
    category: data.category,
    groupId: textOrNull(data.groupId),
    tags: splitTags(data.tagsText),
    difficulty: data.difficulty,
  };
}

/**
 * The fields the learner changed: those of the submitted input that differ from the input the
 * form's opening values make. Both sides go through the same reading of the fields, so a field the
 * learner left alone never counts as changed (meanings that hold a semicolon, a tag with a comma).
 */
export function changedFormFields(opening: WordFormValues, submitted: WordInput): WordPatch {
  return changedWordFields(formToWordInput(opening), submitted);
}

/** The form's starting values: from the word being edited, or empty for a new word. */
export function initialFormValues(word: Word | null, defaultCategory: string): WordFormValues {
  if (word) {
    return {
      word: word.word,
      meaningsText: word.meanings.join("\n"),
      acceptedAnswersText: word.acceptedAnswers.join("\n"),
      phonetic: word.phonetic ?? "",
      exampleSentence: word.exampleSentence ?? "",
      notes: word.notes ?? "",
      category: word.category,
      groupId: word.groupId ?? "",
      tagsText: word.tags.join(", "),
      difficulty: word.difficulty,
    };
  }
  return {
    word: "",
    meaningsText: "",
    acceptedAnswersText: "",
    phonetic: "",
    exampleSentence: "",
    notes: "",
    category: defaultCategory === "" ? fallbackCategory : defaultCategory,
    groupId: "",
    tagsText: "",
    difficulty: fallbackDifficulty,
  };
}
