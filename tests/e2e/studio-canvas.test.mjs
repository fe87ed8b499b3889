// Canvas boards in the real window against the real core: a new board with a note typed into it
// reaches the disk as JSON Canvas and opens again after a restart; fields the Studio does not
// know survive an edit; a file dropped from outside the Vault is refused with the board's advice.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { testLimit, waitFor } from "./lib/harness.mjs";
import {
  click,
  find,
  openNewVault,
  persistentFolder,
  pressKey,
  keys,
  typeInto,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

const boardView = (path) =>
  `section.board-tab[data-path="${path}"][data-phase="ready"] .board-editor__view`;

/** Reads a board file, failing the probe (so the wait goes on) while it is not JSON yet. */
function boardOnDisk(file) {
  try {
    return JSON.parse(readFileSync(file, "utf8"));
  } catch {
    return undefined;
  }
}

async function openFromExplorer(app, path) {
  await click(app, `#explorer [role="treeitem"][data-path="${path}"] .explorer-row__name`);
  await waitForSelector(app, `${boardView(path)} .react-flow__renderer`);
}

/** Gives the board the keyboard focus, as a click on it would. */
async function focusBoard(app, path) {
  await waitForValue(
    app,
    "the board to take the focus",
    `const view = document.querySelector(arguments[0]);
     if (view === null) return false;
     view.focus();
     return document.activeElement === view;`,
    [boardView(path)],
  );
}

test("a new board with a note is saved as JSON Canvas and opens again", testLimit, async (t) => {
  const place = persistentFolder(t);
  let app = await place.start();
  const root = app.vaultFolder("Harbour");
  await openNewVault(app, root);
  const path = "Untitled Canvas.canvas";
  const file = join(root, path);

  await click(app, `.home-tile[data-tile="new-canvas"]`);
  await waitForSelector(app, `${boardView(path)} .react-flow__renderer`);
  await focusBoard(app, path);
  await pressKey(app, "n");
  await typeInto(app, `${boardView(path)} textarea.board-note__field`, "Harbour plan");
  await pressKey(app, keys.escape);

  const saved = await waitFor("the note on disk", () => {
    const board = boardOnDisk(file);
    return board?.nodes?.[0]?.text === "Harbour plan" ? board : undefined;
  });
  assert.deepEqual(Object.keys(saved), ["nodes", "edges"]);
  assert.deepEqual(saved.edges, []);
  const [note] = saved.nodes;
  assert.match(note.id, /^node-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
  assert.equal(note.type, "text");
  assert.equal(note.width, 260);
  assert.equal(note.height, 92);
  const text = readFileSync(file, "utf8");
  assert.ok(text.endsWith("}\n") && !text.endsWith("\n\n"), "one line break at the end");
  assert.ok(text.startsWith('{\n  "nodes": [\n    {\n      "id": '), "two-space indentation");

  await app.stop();
  app = await place.start();
  await waitForSelector(app, `#explorer [role="treeitem"][data-path="${path}"]`);
  await openFromExplorer(app, path);
  await waitForSelector(
    app,
    `${boardView(path)} .board-card[data-card-type="text"]`,
    "Harbour plan",
  );
});

test("fields the Studio does not know survive an edit", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Atlas");
  const path = "atlas.canvas";
  const file = join(root, path);
  const original = {
    version: "1.0",
    author: { name: "Ines", tags: ["maps", 3] },
    nodes: [
      { id: "a", type: "text", text: "North", x: 0, y: 0, width: 260, height: 92, glow: true },
      { id: "b", type: "text", text: "South", x: 0, y: 300, width: 260, height: 92, layer: 2 },
    ],
    edges: [{ id: "e", fromNode: "a", toNode: "b", curve: { bend: 0.25 }, toEnd: "arrow" }],
  };
  writeFileSync(file, JSON.stringify(original));
  await openNewVault(app, root);
  await openFromExplorer(app, path);
  await waitForSelector(app, `${boardView(path)} .board-card`, "South");
  await focusBoard(app, path);
  await pressKey(app, "n");
  await waitForSelector(app, `${boardView(path)} textarea.board-note__field`);
  await pressKey(app, keys.escape);

  const saved = await waitFor("the edited board on disk", () => {
    const board = boardOnDisk(file);
    return board?.nodes?.length === 3 ? board : undefined;
  });
  assert.deepEqual(Object.keys(saved), ["version", "author", "nodes", "edges"]);
  assert.deepEqual(saved.author, original.author);
  assert.equal(saved.version, original.version);
  assert.deepEqual(saved.nodes.slice(0, 2), original.nodes);
  assert.deepEqual(saved.edges, original.edges);
});

test("a file dropped from outside the Vault is not imported", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Drops");
  const path = "drops.canvas";
  writeFileSync(join(root, path), '{"nodes":[],"edges":[]}');
  await openNewVault(app, root);
  await openFromExplorer(app, path);
  // The page's own drag and drop: a desktop file arrives as a drop carrying a File.
  const dropped = await app.execute(
    `const view = document.querySelector(arguments[0]);
     const box = view.getBoundingClientRect();
     const data = new DataTransfer();
     data.items.add(new File(["pixels"], "photo.png", { type: "image/png" }));
     const at = { clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
     view.dispatchEvent(new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: data, ...at }));
     return view.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: data, ...at }));`,
    boardView(path),
  );
  assert.equal(dropped, false, "the board handled the drop");
  await waitForSelector(
    app,
    `section.board-tab[data-path="${path}"] [role="alert"]`,
    "Add the file to your Vault, then choose Add media from Vault.",
  );
  assert.equal(await find(app, `${boardView(path)} .board-card`), undefined);
  assert.equal(readFileSync(join(root, path), "utf8"), '{"nodes":[],"edges":[]}');
});
