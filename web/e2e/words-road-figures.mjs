// The fixed data of the word book road, shared by the browser run and the desktop run: the word
// the learner adds, the group it moves into, and the small word-list file imported through the
// dialog with the report it must produce.

export const newWord = {
  word: "quillpadify",
  meaningsText: "试写；落笔\n成文",
  tagsText: "测试，端到端、词库",
  meanings: ["试写", "落笔", "成文"],
  tags: ["测试", "端到端", "词库"],
};

export const groupName = "端到端组";

export const importFileName = "road-words.json";

/** Two new words, one already in the book (the form's word), and one without meanings. */
export const importRecords = [
  { word: "inkwell", meanings: ["墨水池"], tags: ["文具"] },
  { word: "nib", meanings: "笔尖" },
  { word: "quillpadify", meanings: ["重复"] },
  { word: "blotter", meanings: [] },
];

export const importReport = {
  figures: { 新增: "2", 更新: "0", 跳过: "1", 无效: "1" },
  issues: ["#4blotter至少填写一个中文释义"],
  notice: "导入完成：新增 2，跳过 1，无效 1",
};

/** The figures of the ledger's head line, for a book of `total` words of which `asked` are asked. */
export const leadFigures = (total, asked) =>
  `共 ${total} 个词条，练习池勾选 ${total} 个、听写池勾选 ${total} 个；当前练习池实际出题 ${asked} 个。`;
