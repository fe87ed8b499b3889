// The Studio's shell in the real window: it paints its rail and panels, Settings opens and
// Escape closes it, and each preset theme chosen from the appearance popup is still in force
// after the program is started again in the same data home.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { artifactsDir, testLimit } from "./lib/harness.mjs";
import {
  click,
  find,
  keys,
  paintSettled,
  persistentFolder,
  pressKey,
  storedPreferences,
  waitForGone,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const presets = ["light", "dark", "beige", "glassy"];

/** The theme the document element carries, once it is `theme`. */
function themeInForce(app, theme) {
  return waitForValue(
    app,
    `the ${theme} theme on the page`,
    `return document.documentElement.getAttribute("data-theme") === arguments[0];`,
    [theme],
  );
}

/** A rough fingerprint of what is painted: the page background and the rail's background. */
function paintedColours(app) {
  return app.execute(`
    const colour = (e) => getComputedStyle(e).backgroundColor;
    return { body: colour(document.body), rail: colour(document.getElementById("studio-rail")) };`);
}

test("the Studio's shell", testLimit, async (t) => {
  const place = persistentFolder(t);
  let app = await place.start();

  await t.test("paints the rail, the panels, the tab strip and the main area", async () => {
    for (const id of [
      "studio-rail",
      "workspace-navigation",
      "contextual-panel",
      "tab-strip",
      "main-layout",
    ]) {
      const box = await app.execute(
        `const e = document.getElementById(arguments[0]);
         if (e === null) return null;
         const r = e.getBoundingClientRect();
         return { width: r.width, height: r.height, hidden: getComputedStyle(e).visibility };`,
        id,
      );
      assert.ok(box !== null, `#${id} is missing`);
      assert.ok(box.width > 0 && box.height > 0, `#${id} has no area: ${JSON.stringify(box)}`);
      assert.equal(box.hidden, "visible", `#${id}`);
    }
  });

  await t.test("opens Settings from the rail and closes it with Escape", async () => {
    await click(app, '#studio-rail button[aria-label="Settings"]');
    await waitForSelector(app, '#settings-dialog[role="dialog"]');
    // The focus moved into the dialog, so the Escape below is the dialog's own.
    const focusInside = await app.execute(
      `return document.getElementById("settings-dialog").contains(document.activeElement);`,
    );
    assert.equal(focusInside, true);
    await pressKey(app, keys.escape);
    await waitForGone(app, "#settings-dialog");
  });

  const colours = {};
  await t.test("switches to each preset theme from the appearance popup", async () => {
    mkdirSync(artifactsDir, { recursive: true });
    for (const theme of presets) {
      if ((await find(app, "#appearance-popup")) === undefined) {
        await click(app, "#appearance-button");
      }
      await click(app, `#appearance-popup button[data-preset="${theme}"]`);
      await themeInForce(app, theme);
      await waitForSelector(
        app,
        `#appearance-popup button[data-preset="${theme}"][aria-checked="true"]`,
      );
      // Close the popup so the screenshot shows the Studio itself.
      await pressKey(app, keys.escape);
      await waitForGone(app, "#appearance-popup");
      await paintSettled(app);
      colours[theme] = await paintedColours(app);
      writeFileSync(
        join(artifactsDir, `studio-theme-${theme}.png`),
        await app.session.screenshot(),
      );
    }
    // Each preset paints differently.
    const distinct = new Set(presets.map((theme) => JSON.stringify(colours[theme])));
    assert.equal(distinct.size, presets.length, JSON.stringify(colours));
  });

  // The first choice below is made while the glassy theme is in force, whose popup must still
  // open over the panels.
  await t.test("keeps each chosen theme across a restart of the program", async () => {
    // The page's local storage lives in the data home, so a writer's settings stay theirs.
    assert.ok(existsSync(join(place.dataHome, "studio.tavo.desktop", "localstorage")));
    for (const theme of ["dark", "beige", "light", "glassy"]) {
      if ((await find(app, "#appearance-popup")) === undefined) {
        await click(app, "#appearance-button");
      }
      await click(app, `#appearance-popup button[data-preset="${theme}"]`);
      await themeInForce(app, theme);
      assert.equal((await storedPreferences(app))?.experience?.appearanceMode, theme);

      await app.stop();
      app = await place.start();
      await themeInForce(app, theme);
      await paintSettled(app);
      assert.deepEqual(await paintedColours(app), colours[theme]);
    }
  });
});
