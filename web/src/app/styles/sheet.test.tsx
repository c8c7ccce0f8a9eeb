import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { render } from "@testing-library/react";
import { act } from "react";
import { Button, EmptyState, LoadingState, Modal, ToastStack } from "../kit";
import type { ButtonSize, ButtonVariant } from "../kit";
import { uiStore } from "../ui-store";

const files: Record<string, string> = Object.fromEntries(
  readdirSync(__dirname)
    .filter((name) => name.endsWith(".css"))
    .map((name) => [`./${name}`, readFileSync(join(__dirname, name), "utf8")]),
);
const sheet = Object.values(files).join("\n");

/** Every class name that some selector of the sheet names. */
function classesWithRules(css: string): Set<string> {
  const withoutComments = css.replace(/\/\*[\s\S]*?\*\//g, "");
  return new Set(Array.from(withoutComments.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g), (m) => m[1]!));
}

// Modifiers composed from a value that has no look of its own get the block's look.
const plainModifiers = new Set(["btn--secondary", "btn--md", "btn--row", "toast--info"]);

describe("the style sheet", () => {
  it("gives a look to every class the kit components put on the page", () => {
    const variants: ButtonVariant[] = ["primary", "secondary", "danger", "ghost", "row"];
    const sizes: ButtonSize[] = ["sm", "md", "lg"];
    act(() => {
      uiStore.getState().pushToast("info");
      uiStore.getState().pushToast("ok", "success");
      uiStore.getState().pushToast("bad", "error");
    });
    render(
      <>
        {variants.flatMap((variant) =>
          sizes.map((size) => (
            <Button key={variant + size} variant={variant} size={size} icon="plus">
              label
            </Button>
          )),
        )}
        <EmptyState title="empty" description="note">
          <Button>act</Button>
        </EmptyState>
        <LoadingState />
        <ToastStack />
        <Modal
          open
          wide
          title="title"
          subtitle="sub"
          onClose={() => {}}
          footer={<Button>ok</Button>}
        >
          body
        </Modal>
      </>,
    );

    const used = new Set(
      Array.from(document.body.querySelectorAll("[class]")).flatMap((element) =>
        Array.from(element.classList),
      ),
    );
    const styled = classesWithRules(sheet);
    const missing = [...used].filter((name) => !styled.has(name) && !plainModifiers.has(name));

    expect(used.size).toBeGreaterThan(20);
    expect(missing).toEqual([]);
  });

  it("defines every animation and custom property that its rules use", () => {
    const keyframes = new Set(Array.from(sheet.matchAll(/@keyframes\s+([\w-]+)/g), (m) => m[1]!));
    const animated = Array.from(sheet.matchAll(/animation:\s*([\w-]+)/g), (m) => m[1]!);
    const defined = new Set(Array.from(sheet.matchAll(/(--[\w-]+)\s*:/g), (m) => m[1]!));
    const referenced = Array.from(sheet.matchAll(/var\((--[\w-]+)/g), (m) => m[1]!);

    expect(animated.length).toBeGreaterThan(0);
    expect(animated.filter((name) => !keyframes.has(name))).toEqual([]);
    expect(referenced.filter((name) => !defined.has(name))).toEqual([]);
  });

  it("joins every file of the sheet through its entry", () => {
    const entry = files["./index.css"] ?? "";
    const imported = new Set(Array.from(entry.matchAll(/@import\s+"([^"]+)"/g), (m) => m[1]!));
    const parts = Object.keys(files).filter((name) => name !== "./index.css");

    expect(parts.filter((name) => !imported.has(name))).toEqual([]);
  });
});
