// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { renderCallout } from "./callout-block";
import { calloutHeading, parseCallout } from "./callout-parse";
import { calloutTexts } from "./messages";

describe("reading a callout", () => {
  it.each([
    [
      "> [!TIP]- Careful\n> mind the step",
      { type: "tip", sourceToken: "TIP", fold: "closed", title: "Careful" },
    ],
    [
      "> [!warning]+ Heads up",
      { type: "warning", sourceToken: "warning", fold: "open", title: "Heads up" },
    ],
    [">[!caution]", { type: "warning", sourceToken: "caution", fold: "none", title: "" }],
    ["   > [!tldr]Short", { type: "abstract", sourceToken: "tldr", fold: "none", title: "Short" }],
    ["> [!mytype]\n> text", { type: null, sourceToken: "mytype", fold: "none", title: "" }],
  ])("%j", (source, expected) => {
    const parsed = parseCallout(source);
    expect(parsed.ok && parsed.callout).toMatchObject(expected);
  });

  it("keeps the body lines without their quote marks", () => {
    const parsed = parseCallout("> [!note]\n> first\n>\n>  indented");
    expect(parsed.ok && parsed.callout.body).toEqual(["first", "", " indented"]);
  });

  it.each([
    ["> \n>", calloutTexts.emptyQuote],
    ["> just a quote", calloutTexts.noMarker],
  ])("refuses %j", (source, error) => {
    expect(parseCallout(source)).toEqual({ ok: false, error });
  });

  it.each([
    ["> [!tip] Careful", "Careful"],
    ["> [!hint]", "Tip"],
    ["> [!mytype]", "mytype"],
  ])("names %j %j", (source, heading) => {
    const parsed = parseCallout(source);
    expect(parsed.ok && calloutHeading(parsed.callout)).toBe(heading);
  });
});

describe("the callout's reading form", () => {
  it("shows the icon, the title with its marks drawn, and the body", () => {
    const { dom } = renderCallout("> [!note] A **bold** `move`\n> The body line.\n> <b>kept</b>");
    const title = dom.querySelector(".callout-block__title")!;
    expect(title.querySelector("svg")).not.toBeNull();
    expect(title.textContent).toBe("A bold move");
    expect(title.querySelector("strong")?.textContent).toBe("bold");
    expect(title.querySelector("code")?.textContent).toBe("move");
    const lines = [...dom.querySelectorAll(".callout-block__line")].map((p) => p.textContent);
    expect(lines).toEqual(["The body line.", "<b>kept</b>"]);
    expect(dom.querySelector("b")).toBeNull();
  });

  it("draws a quote's dash line as its attribution and an unknown type as a note", () => {
    const quote = renderCallout("> [!quote]\n> Words.\n> \u2014 Someone").dom;
    expect(quote.querySelector(".callout-block__attribution")?.textContent).toBe("\u2014 Someone");
    expect(renderCallout("> [!mytype] x").dom.dataset.type).toBe("note");
  });

  it("fails to draw a quote without a marker, so the surface shows its source", () => {
    expect(() => renderCallout("> plain")).toThrow(calloutTexts.noMarker);
  });
});
