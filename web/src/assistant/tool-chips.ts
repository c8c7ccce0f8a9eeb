// The side of the tools that faces the learner: which calls get an action chip, which wait for a
// confirmation, the impact text of that confirmation, and every chip's label and detail. These
// read the word-book store through the executor's shared steps and change nothing.

import { wordBookStore } from "../wordbook/wordbook-store";
import { flagText, parseToolArgs } from "./executor";
import type { ToolCall } from "./stream";
import { readOnlyTools } from "./tools";
import {
  findGroup,
  groupNotFound,
  readFilterArgs,
  resolveWordFilter,
  type ToolArgs,
} from "./word-filter";

export interface ChipText {
  label: string;
  detail: string;
}

export type ImpactPreview = { preview: ChipText & { impact: string } } | { error: string };

export const destructiveTools: ReadonlySet<string> = new Set([
  "delete_words",
  "delete_group",
  "reset_progress",
]);

export function isReadOnlyTool(name: string): boolean {
  return readOnlyTools.has(name);
}

/** The call's arguments as an object; anything unreadable counts as {}. */
function argsOf(call: ToolCall): ToolArgs {
  const parsed = parseToolArgs(call.arguments);
  return parsed.ok ? parsed.args : {};
}

export function needsConfirmation(call: ToolCall): boolean {
  if (destructiveTools.has(call.name)) return true;
  return call.name === "manage_backups" && argsOf(call).action === "restore";
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const isBlank = (value: unknown) => typeof value !== "string" || value.trim() === "";

/** The filter of a call in words, its parts joined by "，"; empty when it has none. */
function filterText(args: ToolArgs): string {
  const parts: string[] = [];
  if (Array.isArray(args.ids) && args.ids.length > 0) parts.push(`指定 ${args.ids.length} 个单词`);
  if (!isBlank(args.search)) parts.push(`搜索「${text(args.search)}」`);
  if (!isBlank(args.category)) parts.push(`分类「${text(args.category)}」`);
  if (!isBlank(args.group)) parts.push(`分组「${text(args.group)}」`);
  if (typeof args.mark === "string" && args.mark !== "") parts.push(`标记 ${args.mark}`);
  if (args.all === true) parts.push("全部单词");
  return parts.join("，");
}

function orElse(value: string, fallback: string): string {
  return value !== "" ? value : fallback;
}

const backupLabels: Record<string, string> = {
  list: "查看备份",
  create: "创建备份",
  restore: "恢复备份",
};

const studyModeTexts: Record<string, string> = {
  all: "全部练习",
  due: "复习到期",
  dictation: "听写模式",
  wrong: "重练错题",
};

const studyActionTexts: Record<string, string> = {
  next: "下一题",
  skip: "跳过",
  retry: "重试",
  hint: "额外提示",
  give_up: "放弃本题",
  mark_slip: "标记手滑",
  submit_answer: "提交答案",
  reset: "结束会话",
};

export function describeToolCall(call: ToolCall): ChipText {
  const args = argsOf(call);
  const filter = filterText(args);
  const chip = (label: string, detail: string): ChipText => ({ label, detail });
  switch (call.name) {
    case "get_app_state":
      return chip("读取应用状态", "当前词库、设置与今日数据");
    case "navigate":
      return chip("切换页面", text(args.path));
    case "set_word_filters":
      return chip("筛选词库", orElse(filter, "更新筛选条件"));
    case "list_words":
      return chip("查询单词", orElse(filter, "查询词库"));
    case "create_group":
      return chip("创建分组", text(args.name));
    case "move_words_to_group":
      return chip(
        "移动单词",
        `${orElse(filterText({ ...args, group: undefined }), "按条件筛选的单词")} → 「${text(args.group)}」`,
      );
    case "set_group_enabled":
      return chip(args.enabled === false ? "停用分组" : "启用分组", text(args.group));
    case "set_word_flags": {
      const flags =
        typeof args.flags === "object" && args.flags !== null && !Array.isArray(args.flags)
          ? (args.flags as Record<string, unknown>)
          : {};
      const switches = (["enabled", "dictationEnabled", "studyEnabled"] as const)
        .filter((key) => typeof flags[key] === "boolean")
        .map((key) => flagText(key, flags[key] as boolean));
      return chip("调整单词开关", `${orElse(filter, "选定单词")} · ${switches.join("，")}`);
    }
    case "set_word_mark":
      return chip(
        "设置标记",
        `${orElse(filterText({ ...args, mark: undefined }), "选定单词")} · ${text(args.mark)}`,
      );
    case "update_settings":
      return chip(
        "调整设置",
        orElse(
          Object.keys(args)
            .filter((key) => key !== "settings")
            .join("、"),
          "应用设置",
        ),
      );
    case "open_vocab_import":
      return chip("打开词包导入", "高考 / 四级 / 六级");
    case "create_word":
      return chip("新增单词", text(args.word));
    case "update_word": {
      const keys = Object.keys(args).filter(
        (key) => key !== "id" && key !== "word" && key !== "createIfMissing",
      );
      const target = orElse(text(args.id), text(args.word));
      return chip("修改单词", keys.length > 0 ? `${target} · ${keys.join("、")}` : target);
    }
    case "delete_words":
      return chip("删除单词", orElse(filter, "按条件筛选的单词"));
    case "rename_group":
      return chip("重命名分组", `${text(args.group)} → ${text(args.name)}`);
    case "delete_group":
      return chip("删除分组", `${text(args.group)}（保留词条与进度）`);
    case "remove_words_from_group":
      return chip("移出分组", orElse(filter, "选定单词"));
    case "import_words":
      return chip(
        "导入单词",
        isBlank(args.group) ? "从 JSON 导入" : `导入到分组「${text(args.group)}」`,
      );
    case "import_vocab_pack":
      return chip(
        "导入词包",
        text(args.pack) + (args.groupMode === "initial" ? " · 按首字母分组" : " · 整包一个分组"),
      );
    case "export_words":
      return chip("导出词库", "JSON 文件（含学习进度）");
    case "restore_seed_words":
      return chip("补入初始词库", "保留已有词条与进度");
    case "reset_progress":
      return chip("重置学习进度", "清空复习日志，保留词条");
    case "manage_backups": {
      const action = typeof args.action === "string" ? args.action : "list";
      return chip(
        backupLabels[action] ?? "管理备份",
        action === "restore" ? text(args.fileName) : "SQLite 快照",
      );
    }
    case "get_statistics":
      return chip("读取统计", "正确率、到期预测与易错词");
    case "start_study_session": {
      const mode = text(args.mode);
      const detail = mode === "category" ? `分类「${text(args.category)}」` : studyModeTexts[mode];
      return chip("开始练习", detail ?? mode);
    }
    case "control_study_session": {
      const action = text(args.action);
      return chip("控制练习", studyActionTexts[action] ?? action);
    }
    case "open_word_card":
      return chip("打开词卡", orElse(text(args.word), text(args.id)));
    default:
      return chip("执行操作", call.name);
  }
}

const deleteListLimit = 8;

export function buildImpactPreview(call: ToolCall): ImpactPreview {
  const args = argsOf(call);
  const { label, detail } = describeToolCall(call);
  const preview = (impact: string): ImpactPreview => ({ preview: { label, detail, impact } });
  switch (call.name) {
    case "delete_words": {
      let matches;
      try {
        matches = resolveWordFilter(readFilterArgs(args));
      } catch (error) {
        const message = error instanceof Error ? error.message : "";
        return { error: orElse(message, "无法确定删除范围") };
      }
      if (matches.length === 0) return { error: "没有匹配的单词，未执行删除" };
      const shown = matches.slice(0, deleteListLimit).map((word) => word.word);
      const more = matches.length > deleteListLimit ? "…" : "";
      return preview(
        `将永久删除 ${matches.length} 个单词：${shown.join("、")}${more}（含复习记录，不可撤销）`,
      );
    }
    case "delete_group": {
      const reference = text(args.group).trim();
      const group = findGroup(reference);
      if (!group) return { error: groupNotFound(reference) };
      const count = wordBookStore.getState().words.filter((w) => w.groupId === group.id).length;
      return preview(`分组「${group.name}」将被删除，组内 ${count} 个词条保留并解除分组。`);
    }
    case "reset_progress":
      return preview(
        `将重置全部 ${wordBookStore.getState().words.length} 个词条的学习进度并清空复习日志；词条、分组与设置保留。`,
      );
    case "manage_backups": {
      const fileName = text(args.fileName).trim();
      if (fileName === "") return { error: "恢复备份需要提供 fileName，可先查看备份列表" };
      return preview(
        `将用备份「${fileName}」覆盖当前词库、分组与学习进度；恢复前会自动生成安全快照。`,
      );
    }
    default:
      return preview(detail);
  }
}
