// The tools every chat request offers the model, in the function-calling form, with the value
// lists the executor checks against.

import { ambientSoundIds } from "../settings/settings-model";

export const toolMarkValues = ["none", "starred", "later", "mastered"] as const;
/** The ambient loops a setting may name, and "off" for none. */
export const toolAmbientIds = ["off", ...ambientSoundIds] as const;
export const toolRoutes = ["/", "/study", "/learn", "/words", "/stats", "/settings"] as const;
export const toolStudyModes = ["all", "due", "dictation", "category", "wrong"] as const;
export const backupActions = ["list", "create", "restore"] as const;
export const packGroupModes = ["single", "initial"] as const;
export const studyActions = [
  "next",
  "skip",
  "retry",
  "hint",
  "give_up",
  "mark_slip",
  "submit_answer",
  "reset",
] as const;

export const toolNames = [
  "get_app_state",
  "navigate",
  "set_word_filters",
  "list_words",
  "create_group",
  "move_words_to_group",
  "set_group_enabled",
  "set_word_flags",
  "set_word_mark",
  "update_settings",
  "open_vocab_import",
  "create_word",
  "update_word",
  "delete_words",
  "rename_group",
  "delete_group",
  "remove_words_from_group",
  "import_words",
  "import_vocab_pack",
  "export_words",
  "restore_seed_words",
  "reset_progress",
  "manage_backups",
  "get_statistics",
  "start_study_session",
  "control_study_session",
  "open_word_card",
] as const;
export type ToolName = (typeof toolNames)[number];

export type JsonSchema = {
  type: string | readonly string[];
  description?: string;
  enum?: readonly string[];
  items?: JsonSchema;
  properties?: Record<string, JsonSchema>;
  required?: readonly string[];
  additionalProperties?: boolean;
};

export interface ToolDefinition {
  type: "function";
  function: {
    name: ToolName;
    description: string;
    parameters: JsonSchema;
  };
}

const text = (description?: string): JsonSchema =>
  description === undefined ? { type: "string" } : { type: "string", description };
const oneOf = (values: readonly string[], description?: string): JsonSchema =>
  description === undefined
    ? { type: "string", enum: values }
    : { type: "string", enum: values, description };
const num = (description?: string): JsonSchema =>
  description === undefined ? { type: "number" } : { type: "number", description };
const bool = (description?: string): JsonSchema =>
  description === undefined ? { type: "boolean" } : { type: "boolean", description };
const textList = (description?: string): JsonSchema =>
  description === undefined
    ? { type: "array", items: { type: "string" } }
    : { type: "array", items: { type: "string" }, description };
const nullableText = (description?: string): JsonSchema =>
  description === undefined
    ? { type: ["string", "null"] }
    : { type: ["string", "null"], description };

function objectSchema(
  properties: Record<string, JsonSchema>,
  required: readonly string[] = [],
  keepEmptyRequired = false,
): JsonSchema {
  const schema: JsonSchema = { type: "object", properties };
  if (required.length > 0 || keepEmptyRequired) schema.required = required;
  schema.additionalProperties = false;
  return schema;
}

export const wordFilterSchema: Record<string, JsonSchema> = {
  ids: textList("单词 ID 列表；可与筛选条件叠加，取交集。"),
  search: text("按英文单词或中文释义模糊搜索。"),
  category: text("分类名称，精确匹配。"),
  group: text("分组名称或分组 ID。"),
  mark: oneOf(toolMarkValues, "单词标记。"),
  enabled: bool("筛选练习池开关状态。"),
  dictationEnabled: bool("筛选听写池开关状态。"),
  studyEnabled: bool("筛选学习池开关状态。"),
  all: bool("明确表示作用于全部单词。没有其他筛选条件时必须设为 true。"),
};

/** A filter tool's parameters: the filter, the tool's own properties over it, its required keys. */
export function wordFilterParameters(
  extra: Record<string, JsonSchema> = {},
  required: readonly string[] = [],
): JsonSchema {
  const properties: Record<string, JsonSchema> = { ...wordFilterSchema };
  for (const [key, schema] of Object.entries(extra)) properties[key] = schema;
  return objectSchema(properties, required, true);
}

const noParameters = (): JsonSchema => objectSchema({});

function tool(name: ToolName, description: string, parameters: JsonSchema): ToolDefinition {
  return { type: "function", function: { name, description, parameters } };
}

export const aiToolDefinitions: readonly ToolDefinition[] = [
  tool(
    "get_app_state",
    "读取当前应用状态：当前页面、词库统计、分组、筛选条件、设置和今日练习数据。回答统计类或状态类问题前先调用。",
    noParameters(),
  ),
  tool(
    "navigate",
    "切换到应用内的页面。",
    objectSchema({ path: oneOf(toolRoutes, "目标页面路径。") }, ["path"]),
  ),
  tool(
    "set_word_filters",
    "设置词库页的筛选条件并跳转到词库页。例如搜索单词、按分类/难度/标记筛选。",
    objectSchema({
      clear: bool("先清空现有搜索、分类、难度和标记筛选。"),
      search: text("搜索词，空字符串表示清除。"),
      category: text("分类，空字符串表示清除。"),
      difficulty: { type: ["number", "null"], description: "难度 1–5，null 表示不限。" },
      mark: oneOf(["", ...toolMarkValues], "标记筛选，空字符串表示不限。"),
      pool: oneOf(["practice", "dictation"], "练习池或听写池。"),
    }),
  ),
  tool(
    "list_words",
    "按条件查询单词，返回匹配数量和前若干个单词的摘要。",
    wordFilterParameters({ limit: num("返回条数，1–100，默认 20。") }),
  ),
  tool(
    "create_group",
    "创建单词分组；如果同名分组已存在则直接返回已有分组。",
    objectSchema({ name: text("分组名称。") }, ["name"]),
  ),
  tool(
    "move_words_to_group",
    "把符合条件的单词移动到指定分组；分组不存在时可自动创建。",
    wordFilterParameters(
      {
        group: text("目标分组名称。"),
        createIfMissing: bool("分组不存在时是否自动创建，默认 true。"),
      },
      ["group"],
    ),
  ),
  tool(
    "set_group_enabled",
    "启用或停用一个分组。停用后该分组内的单词不会进入练习。",
    objectSchema({ group: text("分组名称或 ID。"), enabled: bool() }, ["group", "enabled"]),
  ),
  tool(
    "set_word_flags",
    "批量修改单词的练习池、听写池、学习池开关。",
    wordFilterParameters(
      {
        flags: {
          type: "object",
          properties: {
            enabled: bool("练习池。"),
            dictationEnabled: bool("听写池。"),
            studyEnabled: bool("学习池。"),
          },
          additionalProperties: false,
          description: "要修改的开关；至少填一项。",
        },
      },
      ["flags"],
    ),
  ),
  tool(
    "set_word_mark",
    "批量设置单词标记（无、星标、稍后、已掌握），单次最多 200 个单词。",
    wordFilterParameters({ mark: oneOf(toolMarkValues, "要设置的标记。") }, ["mark"]),
  ),
  tool(
    "update_settings",
    "修改应用设置，例如每日目标、音效、环境音、发音、提示、自动下一题、默认练习范围。只传需要修改的键。",
    objectSchema({
      dailyGoal: num("每日目标题数，1–500。"),
      soundEnabled: bool(),
      soundVolume: num("0–1。"),
      ambientSound: oneOf(toolAmbientIds),
      ambientVolume: num("0–1。"),
      pronunciationEnabled: bool(),
      autoPronounceEnabled: bool(),
      speechRate: num("0.5–1.5。"),
      speechVolume: num("0–1。"),
      speechAccent: oneOf(["auto", "us", "gb"]),
      hintEnabled: bool(),
      autoNextQuestion: bool(),
      defaultStudyCategory: text(),
      defaultStudyDifficulty: num("0–5，0 表示不限。"),
      learnAutoSpeak: bool(),
      learnListenOnly: bool(),
    }),
  ),
  tool(
    "open_vocab_import",
    "跳转到词库页并打开「一键导入词包」弹窗，让用户选择高考/四级/六级词包。若用户已明确要导入的词包，优先直接调用 import_vocab_pack。",
    noParameters(),
  ),
  tool(
    "create_word",
    "新增一个单词。word 与 meanings 必填，可同时指定音标、例句、备注、分类、标签、难度、分组、三个练习池开关和标记。",
    objectSchema(
      {
        word: text("英文单词。"),
        meanings: textList("中文释义，至少一个。"),
        acceptedAnswers: textList("备用答案；不填时默认只接受 word 本身。"),
        phonetic: text("音标。"),
        exampleSentence: text("例句。"),
        notes: text("词形或备注。"),
        category: text("分类，默认「核心词汇」。"),
        tags: textList("标签。"),
        difficulty: num("难度 1–5，默认 2。"),
        group: text("分组名称或 ID。"),
        createIfMissing: bool("分组不存在时是否自动创建，默认 true。"),
        enabled: bool("练习池，默认开。"),
        dictationEnabled: bool("听写池，默认开。"),
        studyEnabled: bool("学习池，默认开。"),
        mark: oneOf(toolMarkValues, "单词标记。"),
      },
      ["word", "meanings"],
    ),
  ),
  tool(
    "update_word",
    "修改一个已有单词。用 id 或当前英文拼写定位；只传需要修改的字段。可以改拼写、释义、音标、例句、备注、分类、标签、难度、分组、三个练习池开关和标记。",
    objectSchema({
      id: text("单词 ID；与 word 二选一。"),
      word: text("按当前英文拼写定位单词；与 id 二选一。"),
      newWord: text("修改后的英文拼写。"),
      meanings: textList(),
      acceptedAnswers: textList(),
      phonetic: nullableText(),
      exampleSentence: nullableText(),
      notes: nullableText(),
      category: text(),
      tags: textList(),
      difficulty: num("难度 1–5。"),
      group: nullableText("目标分组名称或 ID；null 或空字符串表示移出分组；不传则保持原样。"),
      createIfMissing: bool("分组不存在时是否自动创建，默认 false。"),
      enabled: bool("练习池。"),
      dictationEnabled: bool("听写池。"),
      studyEnabled: bool("学习池。"),
      mark: oneOf(toolMarkValues),
    }),
  ),
  tool(
    "delete_words",
    "永久删除符合条件的单词及其复习记录。破坏性操作，只有用户明确要求删除时才调用；客户端会在执行前请求用户确认。必须提供筛选条件或 all=true。",
    wordFilterParameters(),
  ),
  tool(
    "rename_group",
    "重命名一个分组。",
    objectSchema({ group: text("原分组名称或 ID。"), name: text("新分组名称。") }, [
      "group",
      "name",
    ]),
  ),
  tool(
    "delete_group",
    "删除一个分组。组内单词与学习进度会保留，只解除分组关系。破坏性操作，只有用户明确要求时调用；客户端会在执行前请求用户确认。",
    objectSchema({ group: text("分组名称或 ID。") }, ["group"]),
  ),
  tool(
    "remove_words_from_group",
    "把符合条件的单词移出它们当前所在的分组，单词本身保留。",
    wordFilterParameters(),
  ),
  tool(
    "import_words",
    "按 Quillpad 导出格式（包含 words 数组的 JSON）批量导入单词，支持直接传 JSON 字符串。可选择给所有导入词条指定一个分组。",
    objectSchema(
      {
        payload: {
          type: ["object", "string"],
          description: "Quillpad 导出格式的 JSON 对象或 JSON 字符串。",
        },
        group: text("给所有导入词条指定的分组名称或 ID。"),
        createIfMissing: bool("分组不存在时是否自动创建，默认 true。"),
      },
      ["payload"],
    ),
  ),
  tool(
    "import_vocab_pack",
    "直接导入内置的考试词包：gaokao（高考词汇）、cet4-new（四级词汇）、cet6-new（六级词汇）。导入耗时较长，用户明确要导入时调用。",
    objectSchema(
      {
        pack: text("词包 ID 或名称，例如 gaokao、四级词汇、CET-6。"),
        groupMode: oneOf(
          packGroupModes,
          "single=整包建一个分组；initial=按首字母细分。默认 single。",
        ),
      },
      ["pack"],
    ),
  ),
  tool(
    "export_words",
    "把整个词库连同学习进度导出为 JSON 文件。桌面版会弹出保存对话框。",
    noParameters(),
  ),
  tool(
    "restore_seed_words",
    "把程序自带的初始词库补入当前词库，已有的单词与进度不受影响。",
    noParameters(),
  ),
  tool(
    "reset_progress",
    "重置所有单词的学习进度并清空复习日志，词条、分组与设置保留。破坏性操作，只有用户明确要求时调用；客户端会在执行前请求用户确认。",
    noParameters(),
  ),
  tool(
    "manage_backups",
    "管理数据备份：list 查看备份列表与目录，create 立即创建手动备份，restore 恢复指定备份（恢复前会自动生成安全快照，客户端会在执行前请求用户确认）。",
    objectSchema({ action: oneOf(backupActions), fileName: text("restore 时需要，备份文件名。") }, [
      "action",
    ]),
  ),
  tool(
    "get_statistics",
    "读取完整统计数据：总词数、正确率、待复习、掌握数、今日进度、最近 7 天、未来到期预测、记忆保持率与最容易错的词。",
    noParameters(),
  ),
  tool(
    "start_study_session",
    "开始一次练习会话并跳转到练习页。mode=all 全部练习、due 只练到期、dictation 听写、category 指定分类、wrong 重练错题。",
    objectSchema(
      {
        mode: oneOf(toolStudyModes),
        category: text("mode=category 时必填的分类名称。"),
      },
      ["mode"],
    ),
  ),
  tool(
    "control_study_session",
    "控制当前练习会话：next 下一题、skip 跳过、retry 重试、hint 额外提示、give_up 放弃、mark_slip 标记手滑、submit_answer 提交答案、reset 结束会话。",
    objectSchema(
      { action: oneOf(studyActions), answer: text("submit_answer 时提交的英文答案。") },
      ["action"],
    ),
  ),
  tool(
    "open_word_card",
    "打开指定单词的学习词卡（/card/:wordId）。",
    objectSchema({ id: text("单词 ID。"), word: text("英文拼写；与 id 二选一。") }),
  ),
];

export const readOnlyTools: ReadonlySet<string> = new Set<ToolName>([
  "get_app_state",
  "list_words",
  "get_statistics",
]);
