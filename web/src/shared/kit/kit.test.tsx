import { render, screen } from "@testing-library/react";
import { Button } from "./Button";
import { Icon, iconNames, type IconName } from "./icons";
import { EmptyState, LoadingState } from "./placeholders";

describe("Icon", () => {
  it("holds the 39 named drawings in table order", () => {
    expect(iconNames).toEqual([
      ...["home", "book", "chart", "gear", "arrow-left", "arrow-right", "cards", "sound"],
      ...["mute", "plus", "search", "download", "upload", "trash", "edit", "skip"],
      ...["question", "hint", "check", "refresh", "clock", "target", "flame", "music"],
      ...["rain", "coffee", "bird", "moon", "wind", "copy", "star", "bookmark", "enter"],
      ...["sparkles", "send", "stop", "ai", "folder", "x"],
    ]);
  });

  it("draws a hidden line icon whose defaults further attributes override", () => {
    const { container } = render(
      <>
        <Icon name="check" />
        <Icon name="gear" size={28} strokeWidth={2} className="extra" />
      </>,
    );
    const [check, gear] = Array.from(container.querySelectorAll("svg"));
    expect(check).toHaveAttribute("width", "18");
    expect(check).toHaveAttribute("height", "18");
    expect(check).toHaveAttribute("viewBox", "0 0 24 24");
    expect(check).toHaveAttribute("fill", "none");
    expect(check).toHaveAttribute("stroke", "currentColor");
    expect(check).toHaveAttribute("stroke-width", "1.6");
    expect(check).toHaveAttribute("stroke-linecap", "round");
    expect(check).toHaveAttribute("stroke-linejoin", "round");
    expect(check).toHaveAttribute("aria-hidden", "true");
    expect(check!.querySelectorAll("path").length).toBeGreaterThan(0);
    expect(gear).toHaveAttribute("width", "28");
    expect(gear).toHaveAttribute("stroke-width", "2");
    expect(gear).toHaveClass("extra");
  });

  it.each(["nope", "toString", "constructor"])(
    "draws an empty icon for the unknown name %s",
    (name) => {
      const { container } = render(<Icon name={name as IconName} />);
      expect(container.querySelector("svg")).toBeEmptyDOMElement();
    },
  );
});

describe("Button", () => {
  it.each([
    [{}, "btn btn--secondary btn--md"],
    [{ variant: "primary", size: "lg" }, "btn btn--primary btn--lg"],
    [
      { variant: "row", size: "sm", className: "word-row__action" },
      "btn btn--row btn--sm word-row__action",
    ],
  ] as const)("composes its classes from %o", (props, classes) => {
    render(<Button {...props}>保存</Button>);
    const button = screen.getByRole("button", { name: "保存" });
    expect(button.className).toBe(classes);
    expect(button).toHaveAttribute("type", "button");
  });

  it("puts the icon before the wrapped children and passes further attributes on", () => {
    const onClick = vi.fn();
    render(
      <Button icon="plus" type="submit" disabled aria-label="添加单词" onClick={onClick}>
        添加
      </Button>,
    );
    const button = screen.getByRole("button", { name: "添加单词" });
    expect(button).toHaveAttribute("type", "submit");
    expect(button).toBeDisabled();
    const [icon, label] = Array.from(button.children);
    expect(icon).toHaveClass("btn__icon");
    expect(icon!.querySelector("svg")).not.toBeNull();
    expect(label!.tagName).toBe("SPAN");
    expect(label).toHaveTextContent("添加");
  });
});

describe("placeholders", () => {
  it("shows an empty state with its seal, title, description and actions", () => {
    const { container } = render(
      <EmptyState title="还没有单词" description="先添加几个吧">
        <Button>添加</Button>
      </EmptyState>,
    );
    const root = container.firstElementChild!;
    expect(root).toHaveClass("empty-state");
    expect(root.querySelector(".empty-state__seal svg")).toHaveAttribute("width", "28");
    expect(screen.getByRole("heading", { name: "还没有单词" })).toBeInTheDocument();
    expect(screen.getByText("先添加几个吧").tagName).toBe("P");
    expect(root.querySelector(".empty-state__actions")).toContainElement(
      screen.getByRole("button", { name: "添加" }),
    );
  });

  it("leaves out the description and actions when not given", () => {
    const { container } = render(<EmptyState title="空" />);
    expect(container.querySelector("p")).toBeNull();
    expect(container.querySelector(".empty-state__actions")).toBeNull();
  });

  it("announces loading with the default label and a hidden roller", () => {
    render(<LoadingState />);
    const status = screen.getByRole("status");
    expect(status).toHaveClass("loading-state");
    expect(status).toHaveTextContent("正在整理纸张…");
    expect(status.querySelector(".loading-state__roller")).toHaveAttribute("aria-hidden", "true");
  });
});
