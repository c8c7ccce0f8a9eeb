// The small Markdown subset of the assistant's replies, rendered as React elements only: fenced
// code, headings, bullet and numbered lists, quotes, paragraphs, inline code and bold. Nothing is
// ever inserted as HTML; every other marker stays plain text.

import type { ReactNode } from "react";

/** Inline code and bold inside one line; unmatched markers stay as they are. */
export function renderInlineMarkdown(line: string): ReactNode[] {
  const nodes: ReactNode[] = [];
  let plain = "";
  let i = 0;
  const flush = () => {
    if (plain !== "") nodes.push(plain);
    plain = "";
  };
  while (i < line.length) {
    if (line[i] === "`") {
      const end = line.indexOf("`", i + 1);
      if (end > i + 1) {
        flush();
        nodes.push(<code key={nodes.length}>{line.slice(i + 1, end)}</code>);
        i = end + 1;
        continue;
      }
    } else if (line.startsWith("**", i)) {
      const end = line.indexOf("*", i + 2);
      if (end > i + 2 && line.startsWith("**", end)) {
        flush();
        nodes.push(<strong key={nodes.length}>{line.slice(i + 2, end)}</strong>);
        i = end + 2;
        continue;
      }
    }
    plain += line[i];
    i += 1;
  }
  flush();
  return nodes;
}

type Block =
  | { kind: "pre"; text: string }
  | { kind: "head"; level: number; text: string }
  | { kind: "quote"; text: string }
  | { kind: "para"; text: string }
  | { kind: "list"; ordered: boolean; items: string[] };

const languageTag = /^[A-Za-z0-9#+.-]*\n/;

function codeBlock(piece: string): Block {
  let text = piece.replace(languageTag, "");
  if (text.endsWith("\n")) text = text.slice(0, -1);
  return { kind: "pre", text };
}

function textBlocks(piece: string, blocks: Block[]): void {
  let list: Extract<Block, { kind: "list" }> | null = null;
  const addItem = (ordered: boolean, text: string) => {
    if (!list || list.ordered !== ordered) {
      list = { kind: "list", ordered, items: [] };
      blocks.push(list);
    }
    list.items.push(text);
  };
  for (const raw of piece.split("\n")) {
    const line = raw.trim();
    if (line === "") {
      list = null;
      continue;
    }
    const heading = /^(#{1,4})\s+(.+)$/.exec(line);
    const bullet = /^[-*•]\s+(.+)$/.exec(line);
    const numbered = /^\d+[.、)]\s+(.+)$/.exec(line);
    if (heading) {
      list = null;
      blocks.push({ kind: "head", level: heading[1]!.length, text: heading[2]! });
    } else if (bullet) {
      addItem(false, bullet[1]!);
    } else if (numbered) {
      addItem(true, numbered[1]!);
    } else if (line.startsWith(">")) {
      list = null;
      blocks.push({ kind: "quote", text: line.slice(1).replace(/^\s/, "") });
    } else {
      list = null;
      blocks.push({ kind: "para", text: line });
    }
  }
}

export function parseMiniMarkdown(text: string): Block[] {
  const blocks: Block[] = [];
  text.split("```").forEach((piece, index) => {
    if (index % 2 === 1) blocks.push(codeBlock(piece));
    else textBlocks(piece, blocks);
  });
  return blocks;
}

function renderBlock(block: Block, key: number): ReactNode {
  switch (block.kind) {
    case "pre":
      return (
        <pre key={key} className="ai-md__pre">
          {block.text}
        </pre>
      );
    case "head":
      return (
        <p key={key} className={`ai-md__head ai-md__head--${block.level}`}>
          {renderInlineMarkdown(block.text)}
        </p>
      );
    case "quote":
      return (
        <p key={key} className="ai-md__quote">
          {renderInlineMarkdown(block.text)}
        </p>
      );
    case "para":
      return <p key={key}>{renderInlineMarkdown(block.text)}</p>;
    case "list": {
      const items = block.items.map((item, i) => <li key={i}>{renderInlineMarkdown(item)}</li>);
      return block.ordered ? (
        <ol key={key} className="ai-md__list">
          {items}
        </ol>
      ) : (
        <ul key={key} className="ai-md__list">
          {items}
        </ul>
      );
    }
  }
}

export function renderMiniMarkdown(text: string): ReactNode {
  return <div className="ai-md">{parseMiniMarkdown(text).map(renderBlock)}</div>;
}
