// The row of letter cells: hidden letters as "_", blanks as gaps, punctuation muted.

export interface HintDisplayProps {
  displayChars: readonly (string | null)[];
  maskedWord: string;
  /** Hints are switched off in the settings. */
  disabled: boolean;
}

const letterOrDigit = /^[A-Za-z0-9]$/;

function HintCell({ char }: { char: string | null }) {
  if (char === null) return <span className="hint-char hint-char--hidden">_</span>;
  if (char.trim() === "") return <span className="hint-gap" />;
  const kind = letterOrDigit.test(char) ? "shown" : "punct";
  return <span className={`hint-char hint-char--${kind}`}>{char}</span>;
}

export function HintDisplay({ displayChars, maskedWord, disabled }: HintDisplayProps) {
  if (displayChars.length === 0) return <div className="hint-empty">提示已关闭</div>;
  return (
    <div
      className={disabled ? "hint-display hint-display--disabled" : "hint-display"}
      role="img"
      aria-label={`字母提示：${maskedWord}`}
    >
      {displayChars.map((char, index) => (
        <HintCell key={index} char={char} />
      ))}
    </div>
  );
}
