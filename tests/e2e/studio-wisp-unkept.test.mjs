// A Wisp conversation begun with no Vault open, in the real window: the tab says it is not being
// kept, and it stays so once a Vault is created through the system's folder picker — asked on,
// it is never written into that Vault, while a new conversation there is.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  chooseFolderInPicker,
  click,
  keys,
  persistentFolder,
  typeInto,
  waitForSelector,
} from "./lib/studio.mjs";

const page = ".wisp-page";
const notKept =
  "This conversation is not being kept. It is here while it is open, and it will not be in your Vault afterwards.";

function threads(root) {
  const folder = join(root, ".tavo", "threads");
  if (!existsSync(folder)) return [];
  return readdirSync(folder)
    .filter((name) => name.endsWith(".json"))
    .map((name) => JSON.parse(readFileSync(join(folder, name), "utf8")));
}

async function ask(app, question, answers) {
  await typeInto(app, `${page} .wisp-composer__field`, `${question}${keys.enter}`);
  await waitForSelector(app, `${page} .wisp-turn[data-role="you"]`, question);
  await waitFor("the answer to finish", async () => {
    const done = await app.execute(
      `return document.querySelectorAll(arguments[0]).length;`,
      `${page} .wisp-turn[data-role="wisp"][data-state="complete"]`,
    );
    return done === answers ? true : undefined;
  });
}

test("a conversation announced as not kept stays out of the Vault that opens", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const folder = app.vaultFolder("Quay");

  await click(app, `#studio-rail button[data-destination="wisp"]`);
  await waitForSelector(app, `${page} .wisp-composer__field`);
  await ask(app, "Asked before any Vault", 1);
  await waitForSelector(app, `${page} .wisp-notice[data-notice="not_kept"]`, notKept);

  await chooseFolderInPicker(app, folder, async () => {
    await click(app, "#vault-chooser");
    await click(app, "#vault-chooser-menu button", "Create new Vault…");
  });
  await waitForSelector(app, '#vault-chooser .vault-chooser__name[data-vault-name="Quay"]');

  await click(app, `#studio-rail button[data-destination="wisp"]`);
  await waitForSelector(app, `${page} .wisp-turn[data-role="you"]`, "Asked before any Vault");
  await ask(app, "Asked once the Vault is open", 2);
  await waitForSelector(app, `${page} .wisp-notice[data-notice="not_kept"]`, notKept);

  // A new conversation is kept; once its thread is on disk, nothing else is there.
  await click(app, `${page} button`, "New conversation");
  await ask(app, "A kept question", 1);
  const written = await waitFor("the new conversation's thread", () => {
    const found = threads(folder);
    return found.some((thread) => thread.turns?.[1]?.outcome === "complete") ? found : undefined;
  });
  assert.deepEqual(
    written.map((thread) => thread.title),
    ["A kept question"],
  );
});
