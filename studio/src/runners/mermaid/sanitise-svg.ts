// Makes a rendered diagram safe to show: only drawing elements and presentation attributes of
// the SVG namespace survive, style sheets keep plain rules with allowed properties, and no value
// may reach outside the image (no web or data addresses, scripts, escapes or at-rules). The
// element and attribute lists are enforced by DOMPurify; the property and value rules, which it
// does not know, are applied in its hooks and to the style sheets beforehand.

import DOMPurify from "dompurify";
import { mermaidTexts } from "../messages";

const svgNamespace = "http://www.w3.org/2000/svg";
export const maxDiagramChars = 1_000_000;

const allowedElements = [
  "svg",
  "g",
  "path",
  "rect",
  "circle",
  "ellipse",
  "line",
  "polyline",
  "polygon",
  "text",
  "tspan",
  "defs",
  "marker",
  "clipPath",
  "mask",
  "linearGradient",
  "radialGradient",
  "stop",
  "title",
  "desc",
  "style",
];

const allowedAttributes = [
  "id",
  "class",
  "xmlns",
  "viewBox",
  "width",
  "height",
  "x",
  "y",
  "x1",
  "y1",
  "x2",
  "y2",
  "cx",
  "cy",
  "r",
  "rx",
  "ry",
  "dx",
  "dy",
  "d",
  "points",
  "transform",
  "fill",
  "fill-opacity",
  "fill-rule",
  "stroke",
  "stroke-width",
  "stroke-opacity",
  "stroke-dasharray",
  "stroke-dashoffset",
  "stroke-linecap",
  "stroke-linejoin",
  "stroke-miterlimit",
  "opacity",
  "font-family",
  "font-size",
  "font-weight",
  "font-style",
  "text-anchor",
  "dominant-baseline",
  "alignment-baseline",
  "textLength",
  "lengthAdjust",
  "marker-start",
  "marker-mid",
  "marker-end",
  "markerWidth",
  "markerHeight",
  "markerUnits",
  "orient",
  "refX",
  "refY",
  "clip-path",
  "clipPathUnits",
  "mask",
  "maskUnits",
  "gradientUnits",
  "gradientTransform",
  "offset",
  "stop-color",
  "stop-opacity",
  "preserveAspectRatio",
  "role",
  "aria-label",
  "aria-labelledby",
  "aria-describedby",
  "aria-roledescription",
  "style",
];

const allowedProperties = new Set([
  "color",
  "background-color",
  "fill",
  "fill-opacity",
  "fill-rule",
  "stroke",
  "stroke-width",
  "stroke-opacity",
  "stroke-dasharray",
  "stroke-dashoffset",
  "stroke-linecap",
  "stroke-linejoin",
  "stroke-miterlimit",
  "opacity",
  "font-family",
  "font-size",
  "font-weight",
  "font-style",
  "text-anchor",
  "dominant-baseline",
  "alignment-baseline",
  "visibility",
  "display",
  "paint-order",
  "white-space",
  "line-height",
  "letter-spacing",
  "word-spacing",
  "text-decoration",
  "text-transform",
  "marker-start",
  "marker-mid",
  "marker-end",
  "stop-color",
  "stop-opacity",
]);

const forbiddenCharacters = /[\\<>@]/;
const forbiddenWords = ["http:", "https:", "data:", "javascript:", "expression("];
/** A reference to a fragment of the same image: url(#name), the name optionally quoted. */
const fragmentReference = /^url\(\s*(?:#[\w.:-]+|"#[\w.:-]+"|'#[\w.:-]+')\s*\)/i;

/** True when a value can neither fetch anything nor break out of where it is written. */
export function isSafeValue(value: string): boolean {
  if (forbiddenCharacters.test(value)) return false;
  const lower = value.toLowerCase();
  if (forbiddenWords.some((word) => lower.includes(word))) return false;
  for (let at = lower.indexOf("url("); at !== -1; at = lower.indexOf("url(", at + 4)) {
    if (!fragmentReference.test(value.slice(at))) return false;
  }
  return true;
}

/** The declarations of a parsed block that are allowed and safe, as text ("" for none). */
function keptDeclarations(style: CSSStyleDeclaration): string {
  const kept: string[] = [];
  for (let index = 0; index < style.length; index += 1) {
    const name = style.item(index).toLowerCase();
    if (!allowedProperties.has(name)) continue;
    const value = style.getPropertyValue(name).trim();
    if (value === "" || !isSafeValue(value)) continue;
    const important = style.getPropertyPriority(name) === "important" ? " !important" : "";
    kept.push(`${name}: ${value}${important}`);
  }
  return kept.join("; ");
}

/** A style attribute's value reduced to its allowed, safe declarations. */
export function cleanStyleAttribute(value: string, scratch: Element): string {
  // The value is read back from the parser, so what is checked is what would apply.
  const holder = scratch as Element & ElementCSSInlineStyle;
  holder.setAttribute("style", value);
  const cleaned = keptDeclarations(holder.style);
  holder.removeAttribute("style");
  return cleaned;
}

/**
 * A style sheet reduced to its plain style rules with allowed, safe declarations; null when it
 * cannot be parsed.
 */
export function cleanStyleSheet(text: string): string | null {
  let sheet: CSSStyleSheet;
  try {
    sheet = new CSSStyleSheet();
    sheet.replaceSync(text);
  } catch {
    return null;
  }
  const rules: string[] = [];
  for (const rule of Array.from(sheet.cssRules)) {
    if (!isStyleRule(rule)) continue;
    if (!isSafeValue(rule.selectorText)) continue;
    const declarations = keptDeclarations(rule.style);
    if (declarations !== "") rules.push(`${rule.selectorText} { ${declarations}; }`);
  }
  return rules.join("\n");
}

/** A plain style rule; at-rules (imports, fonts, media, keyframes) are dropped whole. */
function isStyleRule(rule: CSSRule): rule is CSSStyleRule {
  return rule.type === 1 && "selectorText" in rule && "style" in rule;
}

export type SanitisedSvg =
  { readonly ok: true; readonly svg: string } | { readonly ok: false; readonly error: string };

function rewriteStyleElements(root: Element): void {
  for (const style of Array.from(root.getElementsByTagNameNS(svgNamespace, "style"))) {
    const cleaned = cleanStyleSheet(style.textContent ?? "");
    if (cleaned === null) style.remove();
    else style.textContent = cleaned;
  }
}

const allowedElementSet = new Set(allowedElements);
const allowedAttributeSet = new Set(allowedAttributes);

/**
 * The lists checked once more over the result, so the guarantee does not rest on one library's
 * walk alone: a stray element goes with its content, a stray or unsafe attribute goes.
 */
function enforceLists(root: Element, scratch: Element): void {
  for (const element of [root, ...Array.from(root.querySelectorAll("*"))]) {
    if (element !== root && !root.contains(element)) continue;
    if (element.namespaceURI !== svgNamespace || !allowedElementSet.has(element.localName)) {
      element.remove();
      continue;
    }
    for (const attribute of Array.from(element.attributes)) {
      if (!allowedAttributeSet.has(attribute.name)) {
        element.removeAttributeNode(attribute);
      } else if (attribute.name === "style") {
        const cleaned = cleanStyleAttribute(attribute.value, scratch);
        if (cleaned === "") element.removeAttributeNode(attribute);
        else attribute.value = cleaned;
      } else if (!isSafeValue(attribute.value)) {
        element.removeAttributeNode(attribute);
      }
    }
  }
  for (const comment of commentsIn(root)) comment.parentNode?.removeChild(comment);
}

function commentsIn(root: Element): Node[] {
  const found: Node[] = [];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_COMMENT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) found.push(node);
  return found;
}

function purifier(scratch: Element) {
  const purify = DOMPurify(window);
  purify.addHook("uponSanitizeAttribute", (_node, data) => {
    if (data.attrName === "style") {
      data.attrValue = cleanStyleAttribute(data.attrValue, scratch);
      if (data.attrValue === "") data.keepAttr = false;
    } else if (!isSafeValue(data.attrValue)) {
      data.keepAttr = false;
    }
  });
  return purify;
}

/** The diagram's SVG text made safe to show, or the reason it cannot be shown. */
export function sanitiseSvg(text: string): SanitisedSvg {
  if (text.length > maxDiagramChars) return { ok: false, error: mermaidTexts.imageTooLarge };
  try {
    const parsed = new DOMParser().parseFromString(text, "image/svg+xml");
    const root = parsed.documentElement;
    const broken = parsed.getElementsByTagName("parsererror").length > 0;
    if (broken || root === null || root.localName !== "svg" || root.namespaceURI !== svgNamespace) {
      return { ok: false, error: mermaidTexts.invalidImage };
    }
    // DOMPurify reads the well-formed text again with the HTML parser, which knows the SVG
    // names' proper case; nothing outside the lists, or outside the SVG namespace, comes back.
    const scratch = document.createElementNS(svgNamespace, "g");
    const fragment = purifier(scratch).sanitize(new XMLSerializer().serializeToString(root), {
      // Text is kept: with KEEP_CONTENT off DOMPurify no longer adds it by itself.
      ALLOWED_TAGS: [...allowedElements, "#text"],
      ALLOWED_ATTR: allowedAttributes,
      ALLOWED_NAMESPACES: [svgNamespace],
      KEEP_CONTENT: false,
      ALLOW_DATA_ATTR: false,
      ALLOW_ARIA_ATTR: false,
      RETURN_DOM_FRAGMENT: true,
    });
    const clean = fragment?.firstElementChild ?? null;
    if (clean === null || clean.localName !== "svg" || clean.namespaceURI !== svgNamespace) {
      return { ok: false, error: mermaidTexts.invalidImage };
    }
    enforceLists(clean, scratch);
    rewriteStyleElements(clean);
    clean.setAttribute("role", "img");
    const svg = new XMLSerializer().serializeToString(clean);
    return {
      ok: true,
      svg: /^<svg[^>]*\sxmlns="/.test(svg)
        ? svg
        : svg.replace("<svg", `<svg xmlns="${svgNamespace}"`),
    };
  } catch {
    return { ok: false, error: mermaidTexts.notDisplayed };
  }
}
