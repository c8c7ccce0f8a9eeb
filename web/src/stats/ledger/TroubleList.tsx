import { useNavigate } from "react-router-dom";
import { Button } from "../../shared/kit";
import { rankText } from "../StatCard";
import type { WrongWordStat } from "../statistics";

const shownEntries = 5;

/** The words answered wrongly most often, with a way to practise just those. */
export function TroubleList({ mostWrong }: { mostWrong: readonly WrongWordStat[] }) {
  const navigate = useNavigate();
  const entries = mostWrong.slice(0, shownEntries);
  const most = Math.max(1, ...entries.map((entry) => entry.wrongCount));
  return (
    <section className="panel">
      <div className="panel__head">
        <div>
          <p className="eyebrow">TROUBLE SPOTS</p>
          <h2>答错最多的单词</h2>
        </div>
        <div className="panel__head-actions">
          <span className="panel__count">TOP {entries.length}</span>
          {entries.length > 0 ? (
            <Button size="sm" icon="refresh" onClick={() => navigate("/study?mode=wrong")}>
              只练这些错题
            </Button>
          ) : null}
        </div>
      </div>
      {entries.length === 0 ? (
        <p className="panel__empty">还没有答错记录。保持下去，账本会一直干净。</p>
      ) : (
        <ol className="wrong-table">
          {entries.map((entry, index) => (
            <li key={entry.wordId}>
              <span className="wrong-table__rank">{rankText(index)}</span>
              <span className="wrong-table__word">{entry.word}</span>
              <span className="wrong-table__bar">
                <span style={{ width: `${(entry.wrongCount / most) * 100}%` }} />
              </span>
              <span className="wrong-table__count">{entry.wrongCount} 次</span>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}
