// Built only for the end-to-end runs and served beside the page by the test server, never part of
// the page's own build: it gives tests the same gateway the page chooses at load.
export { gateway, kind, isDesktop } from "../src/shared/gateway/index.ts";
