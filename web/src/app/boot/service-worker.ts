// Browser mode keeps the page's shell offline through its service worker; the desktop window serves
// every file from the program itself and never registers one.

export const serviceWorkerPath = "/sw.js";

/** Registers the worker once the window has loaded, in a browser that offers service workers. */
export function registerServiceWorker(desktop: boolean): void {
  if (desktop || !("serviceWorker" in navigator)) return;
  window.addEventListener(
    "load",
    () => {
      navigator.serviceWorker.register(serviceWorkerPath).catch(() => {
        // Without the worker the page still runs; it only loses its offline copy.
      });
    },
    { once: true },
  );
}
