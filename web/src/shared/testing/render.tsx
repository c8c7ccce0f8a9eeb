// Rendering pages for the page tests: inside a memory router at a path, and letting the fake
// bridge's answers and the stores' updates run before looking.

import { act, render } from "@testing-library/react";
import type { ReactElement } from "react";
import {
  createMemoryRouter,
  MemoryRouter,
  RouterProvider,
  type RouteObject,
} from "react-router-dom";

/**
 * Runs the pending promise callbacks (bridge answers, store updates) inside act: enough turns of
 * the microtask queue for a page's loading calls through the in-memory browser store, each of
 * which takes a few dozen turns.
 */
export async function settle() {
  await act(async () => {
    for (let i = 0; i < 400; i++) await Promise.resolve();
  });
}

/** Renders `routes` in a memory router that starts at `path`, settles, and answers the router. */
export async function renderRoutes(routes: RouteObject[], path: string) {
  const router = createMemoryRouter(routes, {
    initialEntries: [path],
    future: { v7_relativeSplatPath: true },
  });
  render(<RouterProvider router={router} future={{ v7_startTransition: true }} />);
  await settle();
  return router;
}

/** Renders one page in a memory router at `path`. */
export function renderAt(page: ReactElement, path: string) {
  return render(
    <MemoryRouter
      initialEntries={[path]}
      future={{ v7_startTransition: true, v7_relativeSplatPath: true }}
    >
      {page}
    </MemoryRouter>,
  );
}
