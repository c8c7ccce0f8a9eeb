// What the frame does whenever the path changes: silence speech, start the new page at the top,
// and watch the scroll position for the narrow layout's top bar.

import { useLayoutEffect, useState } from "react";
import { useLocation } from "react-router-dom";
import { speechService } from "../../sound/speech-service";

/** Beyond this many pixels of scroll the frame counts as scrolled. */
export const scrolledThreshold = 24;

/** Answers whether the window is scrolled past the threshold. */
export function useRouteChange(): boolean {
  const { pathname } = useLocation();
  const [scrolled, setScrolled] = useState(false);

  useLayoutEffect(() => {
    speechService.stop();
    window.scrollTo(0, 0);
    const update = () => setScrolled(window.scrollY > scrolledThreshold);
    update();
    window.addEventListener("scroll", update, { passive: true });
    return () => window.removeEventListener("scroll", update);
  }, [pathname]);

  return scrolled;
}
