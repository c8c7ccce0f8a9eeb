// The page's hash routes: every page is a child of the one frame layout.

import { HashRouter, Navigate, Route, Routes } from "react-router-dom";
import { StudyPage } from "../../practice/study";
import { StatsPage, TodayPage } from "../../stats";
import { AppShell } from "./AppShell";
import { PagePlaceholder } from "./PagePlaceholder";

const routerFuture = { v7_startTransition: true, v7_relativeSplatPath: true } as const;

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<AppShell />}>
        <Route index element={<TodayPage />} />
        <Route path="study" element={<StudyPage />} />
        <Route path="learn" element={<PagePlaceholder />} />
        <Route path="card/:wordId" element={<PagePlaceholder />} />
        <Route path="words" element={<PagePlaceholder />} />
        <Route path="stats" element={<StatsPage />} />
        <Route path="settings" element={<PagePlaceholder />} />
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
