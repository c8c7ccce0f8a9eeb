import type { ReactNode } from "react";
import { useLocation } from "react-router-dom";
import { pageTitleFor } from "./navigation";

/** Holds the place of a page that is not built yet: the page's title on an empty sheet. */
export function PagePlaceholder({ children }: { children?: ReactNode }) {
  const { pathname } = useLocation();
  return (
    <section className="page page-enter">
      <header className="page-head">
        <h1>{pageTitleFor(pathname)}</h1>
      </header>
      {children}
    </section>
  );
}
