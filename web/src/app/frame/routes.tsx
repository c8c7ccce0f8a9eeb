// The page's hash routes: every page is a child of the one frame layout.

import { HashRouter, Navigate, Route, Routes } from "react-router-dom";
import { CardPage, LearnPage } from "../../learn";
import { StudyPage } from "../../practice/study";
import { SettingsPage } from "../../settings-page";
import { StatsPage, TodayPage } from "../../stats";
import { WordsPage } from "../../wordbook/ledger";
import { AppShell } from "./AppShell";

const routerFuture = { v7_startTransition: true, v7_relativeSplatPath: true } as const;

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<AppShell />}>
        <Route index element={<TodayPage />} />
        <Route path="study" element={<StudyPage />} />
        <Route path="learn" element={<LearnPage />} />
        <Route path="card/:wordId" element={<CardPage />} />
        <Route path="words" element={<WordsPage />} />
        <Route path="stats" element={<StatsPage />} />
        <Route path="settings" element={<SettingsPage />} />
        <Route path="*" element={<Navigate to="/" replace />} />
      </Route>
    </Routes>
  );
}

export function AppRouter() {
  return (
    <HashRouter future={routerFuture}>
      <AppRoutes />
    </HashRouter>
  );
}
