// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { mermaidTexts } from "../messages";
import { alignNodeAccessors } from "./dom-accessors.test-support";
import { cleanStyleSheet, isSafeValue, sanitiseSvg } from "./sanitise-svg";

alignNodeAccessors();

const svgOpen =
  '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10">';

function clean(body: string): string {
  const outcome = sanitiseSvg(`${svgOpen}${body}</svg>`);
  if (!outcome.ok) throw new Error(outcome.error);
  return outcome.svg;
}

/** Nothing in the output that could run, fetch or leave the image. */
function assertInert(svg: string): void {
  // The namespace declaration is the one web address an image must carry.
  const lower = svg.replace(' xmlns="http://www.w3.org/2000/svg"', "").toLowerCase();
  for (const word of [
    "foreignobject",
    "<image",
    "<script",
    "onload",
    "onclick",
    "http:",
    "https:",
    "javascript:",
    "expression(",
    "@import",
    "xlink:href",
    "href=",
    "data:",
    "<a ",
    "alert",
  ]) {
    expect(lower, `${word} survived in ${svg}`).not.toContain(word);
  }
}

describe("sanitising a diagram", () => {
  it.each([
    [
      "a foreign object with HTML inside",
      '<foreignObject width="9" height="9"><div xmlns="http://www.w3.org/1999/xhtml"><img src="http://x.test/a.png"/>hi</div></foreignObject>',
    ],
    ["an image by web address", '<image href="http://x.test/a.png" width="5" height="5"/>'],
    ["an image by xlink", '<image xlink:href="https://x.test/a.png" width="5" height="5"/>'],
    ["a script element", "<script>alert(1)</script>"],
    ["a script in a group", '<g><script type="text/javascript">alert(1)</script></g>'],
    ["an onload handler", '<rect onload="alert(1)" width="2" height="2"/>'],
    ["an onclick handler on the text", '<text onclick="alert(1)" x="1" y="1">a</text>'],
    [
      "a link with xlink:href to the web",
      '<a xlink:href="http://x.test/"><text x="1" y="1">go</text></a>',
    ],
    ["a javascript: link", '<a href="javascript:alert(1)"><rect width="1" height="1"/></a>'],
    ["a use of a remote symbol", '<use href="http://x.test/s.svg#a"/>'],
    [
      "url(http) in a fill attribute",
      '<rect fill="url(http://x.test/p.svg#g)" width="1" height="1"/>',
    ],
    [
      "url(http) in a style attribute",
      '<rect style="fill: url(https://x.test/p.svg#g); stroke: red" width="1" height="1"/>',
    ],
    [
      "expression() in a style attribute",
      '<rect style="fill: expression(alert(1))" width="1" height="1"/>',
    ],
    [
      "a data address in a mask",
      '<rect mask="url(data:image/svg+xml;base64,AAAA)" width="1" height="1"/>',
    ],
    [
      "@import in a style sheet",
      "<style>@import url(http://x.test/a.css); rect { fill: red; }</style>",
    ],
    [
      "url(http) in a style sheet",
      "<style>rect { fill: url(http://x.test/a.svg#g); stroke: blue; }</style>",
    ],
    [
      "a font face fetching a font",
      "<style>@font-face { font-family: x; src: url(https://x.test/f.woff); }</style>",
    ],
    [
      "animation reaching a link",
      '<set attributeName="href" to="javascript:alert(1)"/><animate attributeName="href" values="javascript:alert(1)"/>',
    ],
  ])("removes %s", (_name, body) => {
    assertInert(clean(body));
  });

  it("keeps the drawing and a gradient referenced by fragment", () => {
    const svg = clean(
      '<defs><linearGradient id="g1"><stop offset="0" stop-color="#fff"/></linearGradient></defs>' +
        '<rect id="box" fill="url(#g1)" style="stroke: url(\'#g1\'); stroke-width: 2px" width="4" height="4"/>' +
        '<text x="1" y="2" font-family="Arial">Label</text>',
    );
    expect(svg).toContain('fill="url(#g1)"');
    expect(svg).toMatch(/stroke: url\(["']?#g1["']?\)/);
    expect(svg).toContain("stroke-width: 2px");
    expect(svg).toContain("<linearGradient");
    expect(svg).toContain(">Label</text>");
    expect(svg).toContain('role="img"');
    expect(svg).toContain('xmlns="http://www.w3.org/2000/svg"');
  });

  it("keeps allowed properties of plain rules and drops the rest", () => {
    const sheet = cleanStyleSheet(
      "#d .node rect { fill: #eee; stroke: #333; position: fixed; background-image: none; }" +
        "@keyframes dash { to { stroke-dashoffset: 0; } }" +
        "@media screen { rect { fill: red; } }",
    );
    expect(sheet).not.toBeNull();
    expect(sheet).toContain("fill: #eee");
    expect(sheet).toContain("stroke: #333");
    expect(sheet).not.toMatch(/position|background-image|keyframes|@media|red/);
  });

  it.each([
    ["url(#a)", true],
    ["url( '#a' )", true],
    ['url("#a")', true],
    ["#333", true],
    ["url(#a) url(http://x)", false],
    ["URL(HTTP://x)", false],
    ["url(a.svg#x)", false],
    ["u\\72l(http://x)", false],
    ["Expression(alert(1))", false],
    ["data:text/html,x", false],
    ["1px<script>", false],
    ["a@b", false],
  ])("judges %s as safe: %s", (value, safe) => {
    expect(isSafeValue(value)).toBe(safe);
  });

  it.each([
    ["a text that is not XML", "<svg><g></svg>", mermaidTexts.invalidImage],
    [
      "a root that is not svg",
      '<html xmlns="http://www.w3.org/1999/xhtml"><body/></html>',
      mermaidTexts.invalidImage,
    ],
    ["svg outside the SVG namespace", "<svg><rect/></svg>", mermaidTexts.invalidImage],
    [
      "a text over a million characters",
      `${svgOpen}<desc>${"a".repeat(1_000_001)}</desc></svg>`,
      mermaidTexts.imageTooLarge,
    ],
  ])("refuses %s", (_name, text, message) => {
    expect(sanitiseSvg(text)).toEqual({ ok: false, error: message });
  });
});
