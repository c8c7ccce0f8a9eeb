// One word card at "/card/:wordId", opened from the Today page's word slip: read-only, never
// speaking by itself and never in listen-only mode, whatever the reader's settings say.

import { useEffect } from "react";
import { useNavigate, useParams } from "react-router-dom";
import { Button, EmptyState, LoadingState } from "../shared/kit";
import { useWordBookStore } from "../wordbook/wordbook-store";
import { WordCard } from "./WordCard";

export function CardPage() {
  const { wordId } = useParams();
  const navigate = useNavigate();
  const words = useWordBookStore((state) => state.words);
  const groups = useWordBookStore((state) => state.groups);
  const loading = useWordBookStore((state) => state.loading);

  useEffect(() => {
    void useWordBookStore.getState().load();
  }, []);

  const word = words.find((entry) => entry.id === wordId) ?? null;
  const group = word?.groupId ? (groups.find((g) => g.id === word.groupId) ?? null) : null;

  let body;
  if (loading && words.length === 0) {
    body = <LoadingState label="正在取出这张词卡…" />;
  } else if (word) {
    body = (
      <div className="word-card-stage reader-stage">
        <WordCard word={word} group={group} />
      </div>
    );
  } else {
    body = (
      <EmptyState
        icon="cards"
        title="这张词卡已不在词库中"
        description="它可能已被删除，或数据刚刚更新。回到书桌重新翻一张吧。"
      >
        <Button variant="primary" onClick={() => navigate("/")}>
          返回书桌
        </Button>
        <Button onClick={() => navigate("/learn")}>翻卡学习</Button>
      </EmptyState>
    );
  }

  return (
    <div className="page page-enter word-card-page">
      <header className="page-head">
        <div>
          <p className="eyebrow">SINGLE CARD · 单张词卡</p>
          <h1>词卡</h1>
          <p className="page-head__lead">
            从今日书桌的单词贴条打开。只读浏览，不写入复习日志，也不改变复习计划。
          </p>
        </div>
        <div className="page-head__actions">
          <Button onClick={() => navigate("/")}>返回书桌</Button>
          <Button variant="primary" onClick={() => navigate("/learn")}>
            翻卡学习
          </Button>
        </div>
      </header>
      {body}
    </div>
  );
}
