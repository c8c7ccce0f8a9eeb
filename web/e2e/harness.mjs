// The small test registry of the end-to-end runs. A test file registers its tests with `test`;
// each test receives a fresh browser context and page.

const registered = [];

/** Registers one end-to-end test: `run({ page, baseUrl, probe })`. */
export function test(name, run) {
  registered.push({ name, run });
}

export function registeredTests() {
  return registered;
}

/** Path of the module that hands the page's gateway to a test, on the test server. */
export const probePath = "/__e2e__/probe.js";

/**
 * Runs `body(probeModule, arg)` inside the page, with the gateway module loaded from the probe.
 * `body` is sent to the page as source, so it may use only its arguments.
 */
export function probe(page, body, arg) {
  return page.evaluate(
    async ({ source, path, arg: value }) => {
      const module = await import(path);
      const run = new Function(`return (${source})`)();
      return run(module, value);
    },
    { source: body.toString(), path: probePath, arg },
  );
}
