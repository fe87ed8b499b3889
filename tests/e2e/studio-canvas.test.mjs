// Canvas boards in the real window against the real core: a new board with a note typed into it
// reaches the disk as JSON Canvas and opens again after a restart; fields the Studio does not
// know survive an edit; a file dropped from outside the Vault is refused with the board's advice.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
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

/** A PDF of `pages` pages, each 200 points square with a blue square filling its middle. */
function bluePdf(pages) {
  const content = "0 0 1 rg 20 20 160 160 re f";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    `<< /Type /Pages /Kids [${Array.from({ length: pages }, (_, i) => `${4 + i} 0 R`).join(" ")}] /Count ${pages} >>`,
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    ...Array.from(
      { length: pages },
      () => "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 3 0 R >>",
    ),
  ];
  let text = "%PDF-1.4\n";
  const offsets = objects.map((object, i) => {
    const at = text.length;
    text += `${i + 1} 0 obj\n${object}\nendobj\n`;
    return at;
  });
  const xref = text.length;
  text += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) text += `${String(at).padStart(10, "0")} 00000 n \n`;
  text += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(text, "latin1");
}

test("a PDF card shows every page of its PDF", testLimit, async (t) => {
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Reports");
  mkdirSync(join(root, "files"));
  writeFileSync(join(root, "files", "report.pdf"), bluePdf(3));
  const path = "reading.canvas";
  writeFileSync(
    join(root, path),
    JSON.stringify({
      nodes: [
        { id: "p", type: "file", file: "files/report.pdf", x: 0, y: 0, width: 360, height: 400 },
      ],
      edges: [],
    }),
  );
  await openNewVault(app, root);
  await openFromExplorer(app, path);
  const card = `${boardView(path)} .board-card[data-card-id="p"]`;
  await waitForSelector(app, `${card} .board-preview__pdf[data-phase="ready"]`);
  const pages = await app.execute(
    `return [...document.querySelectorAll(arguments[0])].map((page) => page.dataset.page);`,
    `${card} .board-preview__page`,
  );
  assert.deepEqual(pages, ["1", "2", "3"]);
  for (const page of ["1", "2", "3"]) {
    const middle = await waitForValue(
      app,
      `page ${page} drawn`,
      `const canvas = document.querySelector(arguments[0]);
       if (!canvas || canvas.width < 2) return null;
       const pixel = canvas.getContext("2d").getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
       return pixel[3] === 0 ? null : [...pixel];`,
      [`${card} .board-preview__page[data-page="${page}"][data-drawn="true"] canvas`],
    );
    assert.deepEqual(middle, [0, 0, 255, 255], `page ${page}`);
  }
  const labels = await app.execute(
    `return [...document.querySelectorAll(arguments[0])].map((c) => c.getAttribute("aria-label"));`,
    `${card} .board-preview__page canvas`,
  );
  assert.deepEqual(labels, ["PDF page 1", "PDF page 2", "PDF page 3"]);
});
