import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import importPlugin from "eslint-plugin-import";
import globals from "globals";

// The page's floors, ground up. A file may import its own floor and the floors below it, never
// one above. Paths are relative to this folder; each folder under src holds one floor only.
//
// Shared floor, src/shared: the records model, the gateway and bridge, the kit, diagnostics,
// the interface store, the style sheet, the small helpers in lib (calendar days, random draws,
// clamp, error texts) and the test helpers. Shared files import only shared files.
const sharedFloor = ["./src/shared"];
// Feature floor: one folder per feature, each owning its store, views and logic. Features read
// one another's stores; word-kit (the display kit and the pool rules) serves the word book, the
// card reader and the study page. Between these folders imports run one way too: the folder
// check in src/floors.test.ts rejects a loop, so word-kit stays below the folders that use it.
const featureFloor = [
  "./src/word-kit",
  "./src/practice",
  "./src/sound",
  "./src/settings",
  "./src/wordbook",
  "./src/stats",
  "./src/learn",
  "./src/settings-page",
  "./src/assistant",
];
// Top floor, src/app with boot and the frame with its routes, and the entry module beside it.
const topFloor = ["./src/app", "./src/main.tsx", "./src/main.test.tsx", "./src/floors.test.ts"];

const fromSource = (path) => path.replace(/^\.\/src\//, "./");

export default tseslint.config(
  { ignores: ["dist", "node_modules", "public"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { "react-hooks": reactHooks, import: importPlugin },
    settings: {
      // Without it an import of a .ts module stays unresolved and no path rule sees it.
      "import/resolver": { node: { extensions: [".ts", ".tsx", ".js", ".json"] } },
      // The cycle rule reads the imported modules too, which needs the TypeScript parser.
      "import/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      // Packages hold no loop back into the page; not reading them keeps the cycle rule quick.
      "import/ignore": ["node_modules"],
    },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/no-explicit-any": "error",
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
      "import/no-restricted-paths": [
        "error",
        {
          basePath: import.meta.dirname,
          zones: [
            {
              target: sharedFloor,
              from: "./src",
              except: sharedFloor.map(fromSource),
              message: "A shared-floor file imports only the shared floor.",
            },
            {
              target: featureFloor,
              from: topFloor,
              message: "A feature never imports boot, the frame or the entry module.",
            },
          ],
        },
      ],
      "import/no-cycle": ["error", { ignoreExternal: true }],
    },
  },
  {
    // The service worker runs in its own scope; the build fills in its list of build files.
    files: ["sw/sw.js"],
    languageOptions: { globals: { ...globals.serviceworker, __BUILD_FILES__: "readonly" } },
  },
  {
    files: ["e2e/**/*.{js,mjs}", "scripts/**/*.{js,mjs}", "*.config.{js,ts}"],
    languageOptions: { globals: { ...globals.node } },
  },
);
