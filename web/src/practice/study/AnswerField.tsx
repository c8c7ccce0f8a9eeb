// The answer line: a typewriter prompt, the input, and its own blinking caret.

import type { ChangeEvent, KeyboardEvent, Ref } from "react";

export type AnswerOutcome = "correct" | "wrong" | null;

export interface AnswerFieldProps {
  inputRef: Ref<HTMLInputElement>;
  value: string;
  enabled: boolean;
  outcome: AnswerOutcome;
  hintUsed: boolean;
  onChange: (event: ChangeEvent<HTMLInputElement>) => void;
  /** Enter outside text composition. */
  onSubmit: () => void;
}

const inputId = "study-answer";

export function AnswerField(props: AnswerFieldProps) {
  const classes = ["answer-field"];
  if (props.outcome) classes.push(`answer-field--${props.outcome}`);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // WebKit reports the Enter that commits an input method's text after the composition has
    // ended, with key code 229: that Enter belongs to the input method, not to the answer.
    if (event.key !== "Enter" || event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    props.onSubmit();
  };

  return (
    <div className={classes.join(" ")}>
      <div className="answer-field__head">
        <label htmlFor={inputId}>键入英文单词</label>
        <span className="answer-field__meta">
          {props.hintUsed ? <span className="hint-used">已用提示</span> : null}
          <span>不区分大小写</span>
        </span>
      </div>
      <div className="answer-field__line">
        <span className="answer-field__prefix" aria-hidden="true">
          &gt;
        </span>
        <input
          id={inputId}
          ref={props.inputRef}
          type="text"
          value={props.value}
          disabled={!props.enabled}
          placeholder="type your answer…"
          aria-label="英文答案输入框"
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          onChange={props.onChange}
          onKeyDown={onKeyDown}
        />
        <span className={props.enabled ? "caret" : "caret caret--hidden"} aria-hidden="true" />
      </div>
      <p className="answer-field__tip">
        按 <kbd>Enter</kbd> 提交；短语中的空格与连字符需要保留。
      </p>
    </div>
  );
}
