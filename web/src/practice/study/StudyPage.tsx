// The study page at "/study": which session a visit starts, the mode chooser, the sheet with its
// side panels, the end screens, the keyboard, the typing sounds, and the timed speech and advance.
// The session itself lives in the practice store and outlasts the page.

import { useCallback, useEffect, useMemo, useRef, useState, type ChangeEvent } from "react";
import { useLocation, useNavigate, useSearchParams } from "react-router-dom";
import { LoadingState } from "../../shared/kit";
import { uiStore } from "../../shared/ui-store";
import { useWordBookStore } from "../../wordbook/wordbook-store";
import { useSettingsStore } from "../../settings/settings-store";
import { effectPlayer } from "../../sound/effect-player";
import { speechService } from "../../sound/speech-service";
import { percent, useSpeechAvailable } from "../../word-kit/display";
import { modeView, poolWords } from "../../word-kit/pools";
import { practiceStore, usePracticeStore, type PracticePhase } from "../session-store";
import { isDue, poolKind, type StudyMode } from "../study-modes";
import { EndBlock, SessionReport } from "./SessionEnd";
import { ModeChooser, type PoolFigures } from "./ModeChooser";
import { SidePanels } from "./SidePanels";
import { StudyCard } from "./StudyCard";
import { StudyHeader } from "./StudyHeader";
import { useAfterAnswer, useAnswerFocus, useDictationSpeech } from "./study-effects";
import { isInsideControl, isInsideOverlay, studyKeyAction } from "./study-keys";
import { addressSession, isStudyMode, modeLabel, sessionKey, typingSound } from "./study-view";

const useUiStore = uiStore;

const activePhases: readonly PracticePhase[] = ["answering", "correct", "wrong", "skipped"];

function usePoolFigures(): PoolFigures {
  const words = useWordBookStore((state) => state.words);
  const groups = useWordBookStore((state) => state.groups);
  return useMemo(() => {
    const takenAt = Date.now();
    const practice = poolWords(words, groups, "practice");
    let dueNow = 0;
    let nextDue: number | null = null;
    for (const word of practice) {
      if (isDue(word, takenAt)) dueNow += 1;
      else if (nextDue === null || word.nextReviewAt < nextDue) nextDue = word.nextReviewAt;
    }
    const dictation = poolWords(words, groups, "dictation").length;
    return { practice: practice.length, dictation, dueNow, nextDue, takenAt };
  }, [words, groups]);
}

export function StudyPage() {
  const session = usePracticeStore();
  const settings = useSettingsStore((state) => state.settings);
  const studyRequest = useUiStore((state) => state.studyRequest);
  const speechAvailable = useSpeechAvailable();
  const speechReady = settings.pronunciationEnabled && speechAvailable;
  const figures = usePoolFigures();
  const [searchParams] = useSearchParams();
  const location = useLocation();
  const navigate = useNavigate();

  const fromAddress = addressSession(searchParams);
  const addressKey = fromAddress ? sessionKey(fromAddress) : null;
  const [chooserShown, setChooserShown] = useState(fromAddress === null);
  const lastKey = useRef<string | null>(null);
  const servedRequest = useRef<number | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);

  // A submission, a give-up or a typo undo under way; a skip under way only holds off more skips.
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const skippingRef = useRef(false);

  const { phase, currentWord: word, currentQuestion: question, mode } = session;

  useEffect(() => {
    void useWordBookStore.getState().load();
  }, []);

  // The address names a session: start it once per page visit; forget it when it goes.
  useEffect(() => {
    if (fromAddress && addressKey !== lastKey.current) {
      lastKey.current = addressKey;
      setChooserShown(false);
      void practiceStore.getState().startSession(fromAddress.mode, fromAddress.category);
    } else if (!fromAddress && lastKey.current !== null) {
      lastKey.current = null;
      setChooserShown(true);
    }
    // `fromAddress` is read from the same address as `addressKey`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [addressKey]);

  // A session asked for by the assistant.
  useEffect(() => {
    if (!studyRequest || studyRequest.id === servedRequest.current) return;
    servedRequest.current = studyRequest.id;
    lastKey.current = null;
    setChooserShown(false);
    useUiStore.getState().clearStudyRequest();
    if (isStudyMode(studyRequest.mode)) {
      void practiceStore.getState().startSession(studyRequest.mode, studyRequest.category);
    }
  }, [studyRequest]);

  const startFromChooser = useCallback(
    (chosen: StudyMode) => {
      lastKey.current = null;
      setChooserShown(false);
      if (location.search !== "") navigate("/study", { replace: true });
      void practiceStore.getState().startSession(chosen);
    },
    [location.search, navigate],
  );

  const showChooser = useCallback(() => {
    speechService.stop();
    setChooserShown(true);
  }, []);

  const whileBusy = useCallback(async (action: () => Promise<unknown>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await action();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  const submit = useCallback(() => {
    if (busyRef.current) return;
    void effectPlayer.playSubmit();
    void whileBusy(() => practiceStore.getState().submitAnswer());
  }, [whileBusy]);

  const skip = useCallback(async () => {
    if (busyRef.current || skippingRef.current) return;
    skippingRef.current = true;
    try {
      await practiceStore.getState().skipQuestion();
    } finally {
      skippingRef.current = false;
    }
  }, []);

  const speakWord = useCallback(() => {
    const current = practiceStore.getState().currentWord;
    if (current) void speechService.speak(current.word);
  }, []);

  const focusAnswer = useCallback(() => inputRef.current?.focus(), []);

  const onAnswerChange = useCallback((event: ChangeEvent<HTMLInputElement>) => {
    const next = event.target.value;
    const sound = typingSound(practiceStore.getState().answer, next);
    if (sound === "key") void effectPlayer.playKey();
    else if (sound === "backspace") void effectPlayer.playBackspace();
    practiceStore.getState().setAnswer(next);
  }, []);

  // The keyboard, while the page is shown and the chooser hidden.
  useEffect(() => {
    if (chooserShown) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.isComposing || event.keyCode === 229) return;
      if (isInsideOverlay(event.target)) return;
      const store = practiceStore.getState();
      const action = studyKeyAction({
        key: event.key,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        insideControl: isInsideControl(event.target),
        phase: store.phase,
        speechReady,
        hasWord: store.currentWord !== null,
      });
      if (!action) return;
      event.preventDefault();
      switch (action) {
        case "speak":
          speakWord();
          break;
        case "skip":
          void skip();
          break;
        case "next":
          void store.loadNextQuestion();
          break;
        case "focus":
          focusAnswer();
          break;
        case "hint":
          store.requestExtraHint();
          break;
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [chooserShown, speechReady, skip, speakWord, focusAnswer]);

  const graded = phase === "correct" || phase === "wrong" ? phase : null;
  useAfterAnswer({
    outcome: !chooserShown && word ? graded : null,
    word: word?.word ?? "",
    speechReady,
    autoPronounce: settings.autoPronounceEnabled,
    autoNext: settings.autoNextQuestion,
    advance: () => void practiceStore.getState().loadNextQuestion(),
  });
  useDictationSpeech(
    !chooserShown && mode === "dictation" && phase === "answering" && word !== null && speechReady,
    word?.word ?? "",
    question?.questionId ?? null,
  );
  useAnswerFocus(
    !chooserShown && phase === "answering" && question !== null,
    question?.questionId ?? null,
    inputRef,
  );

  const accuracy = percent(session.correctCount, session.answeredCount);

  if (chooserShown) {
    return (
      <ModeChooser
        figures={figures}
        speechReady={speechReady}
        onReturn={activePhases.includes(phase) ? () => setChooserShown(false) : null}
        onChoose={startFromChooser}
      />
    );
  }

  const header = (
    <StudyHeader
      title={`${mode === "dictation" ? "听音拼写" : "汉译英"} · ${modeLabel(mode, session.category)}`}
      subtitle={question ? `第 ${session.questionNumber} 题` : "准备中"}
      onChangeMode={showChooser}
    />
  );

  let body;
  if (phase === "idle" || (phase === "loading" && !question)) {
    body = <LoadingState label="正在抽取下一张卡片…" />;
  } else if (phase === "completed") {
    body =
      mode === "wrong" && !session.error && !session.emptyReason ? (
        <SessionReport
          session={session}
          accuracy={accuracy}
          onPractiseWrongWords={(ids) => void session.startSession("wrong", "", ids)}
          onPractiseAllWrong={() => void session.startSession("wrong")}
          onChangeMode={showChooser}
        />
      ) : (
        <EndBlock
          session={session}
          accuracy={accuracy}
          onReload={() => void session.loadNextQuestion()}
          onEndless={() => startFromChooser("all")}
          onChangeMode={showChooser}
        />
      );
  } else if (!word || !question) {
    body = <LoadingState />;
  } else {
    const shown = session.lastApplication?.word ?? modeView(word, poolKind(mode));
    body = (
      <div className="study-layout">
        <main className="study-main">
          <StudyCard
            session={{ ...session, currentWord: word, currentQuestion: question }}
            shown={shown}
            busy={busy}
            hintEnabled={settings.hintEnabled}
            autoNext={settings.autoNextQuestion}
            speechReady={speechReady}
            now={Date.now()}
            inputRef={inputRef}
            onAnswerChange={onAnswerChange}
            onSubmit={submit}
            onGiveUp={() => void whileBusy(() => session.giveUp())}
            onSkip={() => void skip()}
            onHint={() => session.requestExtraHint()}
            onReplay={speakWord}
            onNext={() => void session.loadNextQuestion()}
            onSlip={() => void whileBusy(() => session.markAsSlip())}
            onRetry={() => {
              session.retry();
              requestAnimationFrame(focusAnswer);
            }}
          />
        </main>
        <SidePanels
          mode={mode}
          answeredCount={session.answeredCount}
          accuracy={accuracy}
          streak={session.streak}
          wrongCount={session.wrongCount}
          speechReady={speechReady}
        />
      </div>
    );
  }

  return (
    <div className="page page-enter">
      {header}
      {body}
    </div>
  );
}
