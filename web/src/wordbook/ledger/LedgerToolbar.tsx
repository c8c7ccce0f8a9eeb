// The toolbar above the word table: search, pool switch, "只看勾选", the filter panel and the
// import/export panel.

import { useRef, useState } from "react";
import { Button, Icon } from "../../shared/kit";
import { wordMarks, type WordMark } from "../../shared/records";
import type { PoolKind } from "../../shared/records";
import { poolLabel, type LedgerCounts, type LedgerFilters } from "./ledger";

export interface LedgerToolbarProps {
  filters: LedgerFilters;
  badge: number;
  filterSet: boolean;
  pool: PoolKind;
  counts: LedgerCounts;
  categories: readonly string[];
  validOnly: boolean;
  canExport: boolean;
  onSearch: (search: string) => void;
  onPool: (pool: PoolKind) => void;
  onValidOnly: (validOnly: boolean) => void;
  onCategory: (category: string) => void;
  onDifficulty: (difficulty: number | null) => void;
  onMark: (mark: WordMark | "") => void;
  onClearFilters: () => void;
  onVocabPacks: () => void;
  onImportFile: (file: File) => void;
  onGuide: () => void;
  onExport: () => void;
}

const markLabels: Record<WordMark, string> = {
  starred: "收藏",
  later: "稍后再看",
  mastered: "已掌握",
  none: "未标记",
};
const markOrder: WordMark[] = ["starred", "later", "mastered", "none"];
const pools: PoolKind[] = ["practice", "dictation"];
const poolTitles: Record<PoolKind, string> = {
  practice: "查看并勾选练习模式的单词",
  dictation: "查看并勾选听写模式的单词",
};

export function LedgerToolbar(props: LedgerToolbarProps) {
  const { filters, badge, pool, counts, validOnly } = props;
  const [filtersOpen, setFiltersOpen] = useState(false);
  const [toolsOpen, setToolsOpen] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const switchCount = pool === "dictation" ? counts.dictation : counts.practice;

  return (
    <div className="toolbar">
      <div className="search-box">
        <Icon name="search" size={15} />
        <input
          className="input"
          type="search"
          placeholder="搜索单词、释义、标签…"
          aria-label="搜索词库"
          value={filters.search}
          onChange={(event) => props.onSearch(event.target.value)}
        />
        {filters.search !== "" ? (
          <button
            type="button"
            className="search-box__clear"
            aria-label="清除搜索"
            onClick={() => props.onSearch("")}
          >
            <Icon name="x" size={14} />
          </button>
        ) : null}
      </div>
      <div className="pool-switch" role="group" aria-label="切换词库池">
        {pools.map((kind) => (
          <button
            key={kind}
            type="button"
            className={kind === pool ? "pool-switch__option is-active" : "pool-switch__option"}
            aria-pressed={kind === pool}
            title={poolTitles[kind]}
            onClick={() => props.onPool(kind)}
          >
            {poolLabel(kind)}
            <span className="pool-switch__count">
              {kind === "dictation" ? counts.dictation : counts.practice}
            </span>
          </button>
        ))}
      </div>
      <button
        type="button"
        className={validOnly ? "filter-toggle is-active" : "filter-toggle"}
        aria-pressed={validOnly}
        title={validOnly ? "切换为显示全部词条" : `只显示${poolLabel(pool)}中勾选且分组启用的词条`}
        onClick={() => props.onValidOnly(!validOnly)}
      >
        只看勾选
        <span className="filter-toggle__count">{switchCount}</span>
      </button>
      <button
        type="button"
        className={
          filtersOpen || badge > 0
            ? "filter-toggle toolbar__more is-active"
            : "filter-toggle toolbar__more"
        }
        aria-expanded={filtersOpen}
        onClick={() => setFiltersOpen((open) => !open)}
      >
        筛选
        {badge > 0 ? <span className="toolbar__more-count">{badge}</span> : null}
      </button>
      <span className="toolbar__spacer" />
      <button
        type="button"
        className={
          toolsOpen ? "filter-toggle toolbar__more is-active" : "filter-toggle toolbar__more"
        }
        aria-expanded={toolsOpen}
        onClick={() => setToolsOpen((open) => !open)}
      >
        导入导出
      </button>
      {filtersOpen ? (
        <div className="toolbar__filters is-open">
          <select
            className="input input--select toolbar__select"
            aria-label="按分类筛选"
            value={filters.category}
            onChange={(event) => props.onCategory(event.target.value)}
          >
            <option value="">全部分类</option>
            {props.categories.map((category) => (
              <option key={category} value={category}>
                {category}
              </option>
            ))}
          </select>
          <select
            className="input input--select toolbar__select"
            aria-label="按难度筛选"
            value={filters.difficulty ?? ""}
            onChange={(event) =>
              props.onDifficulty(event.target.value === "" ? null : Number(event.target.value))
            }
          >
            <option value="">全部难度</option>
            {[1, 2, 3, 4, 5].map((level) => (
              <option key={level} value={level}>
                难度 {level}
              </option>
            ))}
          </select>
          <select
            className="input input--select toolbar__select"
            aria-label="按标记筛选"
            value={filters.mark}
            onChange={(event) => {
              const value = event.target.value;
              props.onMark(wordMarks.find((mark) => mark === value) ?? "");
            }}
          >
            <option value="">全部标记</option>
            {markOrder.map((mark) => (
              <option key={mark} value={mark}>
                {markLabels[mark]}
              </option>
            ))}
          </select>
          {props.filterSet ? (
            <Button
              variant="ghost"
              size="sm"
              className="toolbar__clear"
              onClick={props.onClearFilters}
            >
              清除筛选
            </Button>
          ) : null}
        </div>
      ) : null}
      {toolsOpen ? (
        <div className="toolbar__tools is-open">
          <Button size="sm" icon="sparkles" onClick={props.onVocabPacks}>
            一键导入词包
          </Button>
          <Button size="sm" icon="upload" onClick={() => fileInput.current?.click()}>
            导入 JSON
          </Button>
          <input
            ref={fileInput}
            type="file"
            accept="application/json,.json"
            hidden
            aria-label="选择要导入的 JSON 文件"
            onChange={(event) => {
              const file = event.target.files?.[0];
              // Reset, so that choosing the same file again still counts as a choice.
              event.target.value = "";
              if (file) props.onImportFile(file);
            }}
          />
          <button
            type="button"
            className="toolbar__help"
            aria-label="查看导入格式说明"
            title="查看导入 JSON 的格式与示例"
            onClick={props.onGuide}
          >
            <Icon name="question" size={16} />
            <span className="toolbar__help-label">导入格式说明</span>
          </button>
          <Button size="sm" icon="download" disabled={!props.canExport} onClick={props.onExport}>
            导出 JSON
          </Button>
        </div>
      ) : null}
    </div>
  );
}
