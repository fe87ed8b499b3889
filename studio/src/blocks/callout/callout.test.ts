// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { renderCallout } from "./callout-block";
import { calloutHeading, parseCallout } from "./callout-parse";
import { serialiseCallout, withCalloutBody } from "./callout-write";
import { calloutTexts, calloutTypes, unknownCalloutTypeWarning } from "./messages";
import { calloutDefinition } from "../definitions/callout-definition";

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

describe("writing a callout back", () => {
  it.each([
    "> [!TIP]- Careful",
    "> [!TIP]- Careful\n> mind the step\n>\n> twice",
    "> [!mytype]",
    "> [!warning]+ Heads up\n> body",
  ])("keeps %j exactly, token as written", (source) => {
    const parsed = calloutDefinition.parse(source);
    if (!parsed.ok) throw new Error(parsed.error);
    expect(calloutDefinition.serialise(parsed.value)).toBe(source);
  });

  it("normalises the quote marks it reads loosely", () => {
    const parsed = parseCallout("   >[!note]   Spaced\n>body\n>   ");
    if (!parsed.ok) throw new Error(parsed.error);
    expect(serialiseCallout(parsed.callout)).toBe("> [!note] Spaced\n> body\n>   ");
  });

  it("writes a new body as quoted lines, empty lines as a bare mark", () => {
    const parsed = parseCallout("> [!TIP]- Careful\n> old");
    if (!parsed.ok) throw new Error(parsed.error);
    const next = withCalloutBody(parsed.callout, "first\r\n\nlast");
    expect(serialiseCallout(next)).toBe("> [!TIP]- Careful\n> first\n>\n> last");
  });

  it("warns about an unknown type, keeping its token", () => {
    const parsed = calloutDefinition.parse("> [!mytype]\n> text");
    if (!parsed.ok) throw new Error(parsed.error);
    expect(parsed.value.sourceToken).toBe("mytype");
    expect(calloutDefinition.validate(parsed.value)).toEqual([
      {
        severity: "warning",
        message:
          'TAVO does not know the callout type "mytype". It is kept exactly as written and shown as a note.',
      },
    ]);
    expect(renderCallout("> [!mytype]\n> text").dom.textContent).toContain(
      unknownCalloutTypeWarning("mytype"),
    );
  });

  it("knows every type's aliases and gives none a warning", () => {
    for (const type of calloutTypes) {
      for (const token of [type.token, ...type.aliases]) {
        const parsed = calloutDefinition.parse(`> [!${token.toUpperCase()}]`);
        if (!parsed.ok) throw new Error(parsed.error);
        expect(parsed.value.type).toBe(type.token);
        expect(calloutDefinition.validate(parsed.value)).toEqual([]);
      }
    }
    expect(calloutTypes).toHaveLength(14);
  });
});
