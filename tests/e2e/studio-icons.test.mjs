// The Studio's icons under a bare display with only the system's stock fonts: every icon is drawn
// as SVG, so no button shows an empty box where a font lacks a glyph. In each state of the shell
// the page is audited (icon buttons hold an SVG and no glyph, visible text holds no symbol or
// private-use character) and every character it still shows is checked against the installed
// fonts through fontconfig, the library WebKitGTK draws text with.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { promisify } from "node:util";
import { artifactsDir, testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  find,
  keys,
  openNewVault,
  paintSettled,
  persistentFolder,
  pressKey,
  waitForGone,
  waitForSelector,
} from "./lib/studio.mjs";
import { captureWindow, windowsNamed } from "./lib/x11-capture.mjs";

const run = promisify(execFile);
const elementKey = "element-6066-11e4-a52e-4f735466cecf";

const rail = ["Home", "Editor", "Canvas", "Wisp", "Quarry", "Library", "History"]
  .map((label) => `#studio-rail button[aria-label="${label}"]`)
  .concat([
    '#studio-rail button[aria-label="Appearance"]',
    '#studio-rail button[aria-label="Settings"]',
  ]);
const windowButtons = ["Minimize window", "Toggle window size", "Close window"].map(
  (label) => `.window-buttons button[aria-label="${label}"]`,
);

/**
 * Looks at everything the page shows. Returns the problems found (each naming the element), the
 * expected icon buttons that are missing, and the distinct non-ASCII characters drawn as text or
 * shown as a tooltip.
 */
const auditScript = `
  const expected = arguments[0];
  const visible = (e) => {
    const box = e.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(e).visibility === "visible";
  };
  const name = (e) =>
    e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") +
    (e.getAttribute("aria-label") ? '[aria-label="' + e.getAttribute("aria-label") + '"]' : "") +
    (e.className && typeof e.className === "string" ? "." + e.className.trim().split(/\\s+/).join(".") : "");
  const words = /[\\p{L}\\p{N}]/u;
  // Signs a sentence may use between words or numbers ("960 × 600", "− 3").
  const proseSigns = new Set(["−", "×", "±", "≤", "≥", "°"]);
  const problems = [];
  const shown = new Set();

  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    const text = node.data.trim();
    const parent = node.parentElement;
    if (text === "" || parent === null || parent.closest("script, style") || !visible(parent)) continue;
    for (const ch of text) {
      if (ch.codePointAt(0) < 128) continue;
      shown.add(ch);
      const privateOrUnassigned = /[\\p{Co}\\p{Cn}]/u.test(ch);
      const fullwidth = ch >= "\\uFF00" && ch <= "\\uFFEF";
      const symbol = /\\p{S}/u.test(ch) && !proseSigns.has(ch);
      if (privateOrUnassigned || fullwidth || symbol)
        problems.push(name(parent) + ' shows the symbol "' + ch + '" in "' + text + '"');
    }
    if (!words.test(text) && /[^\\x00-\\x7f]/.test(text))
      problems.push(name(parent) + ' shows a lone glyph "' + text + '"');
  }
  for (const e of document.body.querySelectorAll("[title], [aria-label]")) {
    if (!visible(e)) continue;
    for (const ch of (e.getAttribute("title") ?? "") + (e.getAttribute("aria-label") ?? ""))
      if (ch.codePointAt(0) >= 128) shown.add(ch);
  }

  const checkIcon = (button) => {
    const svg = button.querySelector("svg");
    if (svg === null) return name(button) + " has no SVG icon";
    if (svg.getAttribute("aria-hidden") !== "true") return name(button) + "'s icon is not hidden from assistive technology";
    const box = svg.getBoundingClientRect();
    if (box.width < 12 || box.width > 20 || box.height < 12 || box.height > 20)
      return name(button) + "'s icon is " + box.width + " × " + box.height + " pixels";
    return null;
  };
  for (const button of document.body.querySelectorAll("button, [role=button]")) {
    if (!visible(button) || words.test(button.textContent ?? "")) continue;
    const label = button.getAttribute("aria-label") ?? button.getAttribute("title") ?? "";
    if (label.trim() === "" && !button.hasAttribute("aria-labelledby"))
      problems.push(name(button) + " has neither text nor a name");
    const problem = checkIcon(button);
    if (problem !== null) problems.push(problem);
  }
  const missing = [];
  for (const css of expected) {
    const button = document.querySelector(css);
    if (button === null || !visible(button)) { missing.push(css); continue; }
    const problem = checkIcon(button);
    if (problem !== null) problems.push(problem);
  }
  return { problems: [...new Set(problems)], missing, shown: [...shown].sort() };
`;

/** The characters in `chars` that no installed font can draw, by fontconfig's account. */
async function withoutFont(chars) {
  const missing = [];
  for (const ch of chars) {
    const hex = ch.codePointAt(0).toString(16);
    const { stdout } = await run("fc-list", [`:charset=${hex}`, "family"]);
    if (stdout.trim() === "") missing.push(`${ch} (U+${hex.toUpperCase()})`);
  }
  return missing;
}

/** Audits the page as it is now, expecting the icon buttons `expected` (CSS selectors). */
async function assertIconsDrawn(app, expected) {
  await paintSettled(app);
  const audit = await app.execute(auditScript, expected);
  assert.deepEqual(audit.missing, [], "expected icon buttons are not shown");
  assert.deepEqual(audit.problems, []);
  assert.deepEqual(await withoutFont(audit.shown), [], "characters no installed font has");
}

/** What the display server shows in the main window, kept as an artefact. */
async function saveScreen(name) {
  // GTK's small leader window and a tooltip may carry the same name; the main window is largest.
  const [main] = (await windowsNamed("TAVO")).sort(
    (a, b) => b.width * b.height - a.width * a.height,
  );
  assert.ok(main !== undefined, "no window named TAVO");
  const screen = await captureWindow(main.id);
  mkdirSync(artifactsDir, { recursive: true });
  writeFileSync(join(artifactsDir, name), screen.png);
  assert.ok(screen.colours > 10, `only ${screen.colours} colours on screen`);
}

/** Ctrl+click on an element: the rail opens the destination in a new tab. */
async function controlClick(app, css) {
  const element = await waitForSelector(app, css);
  await app.session.command("POST", "/actions", {
    actions: [
      {
        type: "key",
        id: "keyboard",
        actions: [
          { type: "keyDown", value: keys.control },
          { type: "pause" },
          { type: "pause" },
          { type: "keyUp", value: keys.control },
        ],
      },
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin: { [elementKey]: element[elementKey] }, x: 0, y: 0 },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
          { type: "pause" },
        ],
      },
    ],
  });
  await app.session.command("DELETE", "/actions");
}

const tabCount = (app) =>
  app.execute(`return document.querySelectorAll("#tab-strip [role=tab]").length;`);

test("the Studio's icons are drawn without the system's fonts", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Harbour");
  mkdirSync(join(root, "letters"));
  writeFileSync(join(root, "letters", "first.md"), "# First letter\n");
  writeFileSync(join(root, "ideas.md"), "# Ideas\n");
  await openNewVault(app, root);
  const folderRow = '#explorer [role="treeitem"][data-path="letters"]';
  await waitForSelector(app, folderRow);

  await t.test("the rail, the explorer, the tab strip and the panels", async () => {
    await assertIconsDrawn(app, [
      ...rail,
      ...windowButtons,
      '#explorer-create[aria-label="Create in Harbour"]',
      '.studio__top button[aria-label="Hide workspace navigation"]',
      '#top-strip button[aria-label="Open another pane"]',
      "#top-strip .tab__close",
      '#contextual-panel button[aria-label="Close the contextual panel"]',
    ]);
    // Icons beside words: the folder's twisty and the Vault chooser's menu mark.
    for (const css of [`${folderRow} .explorer-row__twisty svg`, "#vault-chooser svg"]) {
      assert.ok((await find(app, css)) !== undefined, `${css} is not drawn`);
    }
    await saveScreen("studio-icons.png");
  });

  await t.test("an expanded folder and the explorer's create menu", async () => {
    if ((await find(app, `${folderRow}[aria-expanded="false"]`)) !== undefined) {
      await click(app, `${folderRow} .explorer-row__twisty`);
    }
    await waitForSelector(app, `${folderRow}[aria-expanded="true"] .explorer-row__twisty svg`);
    await click(app, "#explorer-create");
    await waitForSelector(app, '.explorer__menu[role="menu"]');
    await assertIconsDrawn(app, ['#explorer-create[aria-expanded="true"]']);
    await click(app, "#explorer-create");
    await waitForGone(app, ".explorer__menu");
  });

  await t.test("two panes, the panels closed and Settings open", async () => {
    await click(app, '#top-strip button[aria-label="Open another pane"]');
    await click(app, '#contextual-panel button[aria-label="Close the contextual panel"]');
    await click(app, '.studio__top button[aria-label="Hide workspace navigation"]');
    await assertIconsDrawn(app, [
      ...rail,
      '#top-strip button[aria-label="Close this pane"]',
      '.studio__top button[aria-label="Open the contextual panel"]',
      '.studio__top button[aria-label="Show workspace navigation"]',
    ]);
    await click(app, '#studio-rail button[aria-label="Settings"]');
    await waitForSelector(app, '#settings-dialog[role="dialog"]');
    await assertIconsDrawn(app, ['#settings-dialog button[aria-label="Close Settings"]']);
    await pressKey(app, keys.escape);
    await waitForGone(app, "#settings-dialog");
  });

  await t.test("a tab strip too full for its tabs scrolls with icon buttons", async () => {
    // New tabs until the strip no longer fits them at their narrowest.
    for (let opened = 0; (await find(app, ".tab-strip__scroll")) === undefined; opened += 1) {
      assert.ok(opened < 24, "the tab strip never scrolled");
      const before = await tabCount(app);
      await controlClick(app, '#studio-rail button[data-destination="library"]');
      await waitFor("a new tab", async () => ((await tabCount(app)) > before ? true : undefined));
    }
    await assertIconsDrawn(app, [
      '#top-strip button[aria-label="Scroll tabs left"]',
      '#top-strip button[aria-label="Scroll tabs right"]',
    ]);
    await saveScreen("studio-icons-tabs.png");
  });
});
