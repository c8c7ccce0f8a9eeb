import { useEffect, useState } from "react";
import { listCategories, useWordBookStore } from "../wordbook/wordbook-store";
import { useSettingsStore } from "../settings/settings-store";
import { readDailyGoal } from "./daily-goal";
import { saveSettings } from "./notify";
import { PanelHead, SettingRow, ToggleRow } from "./PanelHead";

const difficultyOptions = [1, 2, 3, 4, 5] as const;

function DailyGoalField() {
  const stored = useSettingsStore((state) => state.settings.dailyGoal);
  const [text, setText] = useState(String(stored));

  useEffect(() => {
    setText(String(stored));
  }, [stored]);

  const commit = () => {
    const reading = readDailyGoal(text, stored);
    setText(reading.text);
    if (reading.save !== null) void saveSettings({ dailyGoal: reading.save });
  };

  return (
    <input
      className="input input--number"
      type="number"
      min={1}
      max={500}
      aria-label="每日练习目标"
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key !== "Enter") return;
        event.preventDefault();
        event.currentTarget.blur();
      }}
    />
  );
}

export function PracticePanel() {
  const settings = useSettingsStore((state) => state.settings);
  const words = useWordBookStore((state) => state.words);
  const categories = listCategories(words);
  // A stored category that no word carries any more is still offered, so the choice shows it.
  const stored = settings.defaultStudyCategory;
  if (stored !== "" && !categories.includes(stored)) categories.unshift(stored);

  return (
    <section className="panel settings-panel">
      <PanelHead eyebrow="PRACTICE" title="练习" />
      <div className="setting-list">
        <ToggleRow
          checked={settings.hintEnabled}
          onChange={(hintEnabled) => void saveSettings({ hintEnabled })}
          label="显示字母提示"
          description="关闭后题目不再自动显示字母，额外提示按钮也会禁用。"
        />
        <ToggleRow
          checked={settings.autoNextQuestion}
          onChange={(autoNextQuestion) => void saveSettings({ autoNextQuestion })}
          label="答对后自动下一题"
          description="反馈音效与朗读结束后，停留约 1.4 秒自动切换。"
        />
        <SettingRow title="每日目标" description="首页进度与统计页使用这个目标。">
          <DailyGoalField />
        </SettingRow>
        <SettingRow title="默认分类" description="新增词条时预填的分类。">
          <select
            className="input input--select"
            aria-label="默认分类"
            value={settings.defaultStudyCategory}
            onChange={(event) => void saveSettings({ defaultStudyCategory: event.target.value })}
          >
            <option value="">不限定</option>
            {categories.map((category) => (
              <option key={category} value={category}>
                {category}
              </option>
            ))}
          </select>
        </SettingRow>
        <SettingRow title="默认难度" description="新增词条时预填的难度等级。">
          <select
            className="input input--select"
            aria-label="默认难度"
            value={settings.defaultStudyDifficulty}
            onChange={(event) =>
              void saveSettings({ defaultStudyDifficulty: Number(event.target.value) })
            }
          >
            <option value={0}>不限定</option>
            {difficultyOptions.map((level) => (
              <option key={level} value={level}>
                难度 {level}
              </option>
            ))}
          </select>
        </SettingRow>
      </div>
    </section>
  );
}
