// Media in the real window: an image of the Vault shows in a document's media block (its target
// resolved against the document's folder), a PDF link shows its first page, and a PDF opened from
// the explorer shows its pages in its file tab, drawn by the PDF engine and its worker from the
// program's own assets, all without a content policy violation.
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { test } from "node:test";
import { deflateSync } from "node:zlib";
import { testLimit } from "./lib/harness.mjs";
import {
  click,
  find,
  openNewVault,
  persistentFolder,
  waitForSelector,
  waitForValue,
} from "./lib/studio.mjs";

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return (crc ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** A solid red PNG of `size` × `size` pixels. */
function redPng(size) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(size * 3)]);
  for (let x = 0; x < size; x++) row.set([255, 0, 0], 1 + x * 3);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    pngChunk("IHDR", header),
    pngChunk("IDAT", deflateSync(Buffer.concat(Array.from({ length: size }, () => row)))),
    pngChunk("IEND", Buffer.alloc(0)),
  ]);
}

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

/** "The web": one image on the loopback address; every request is kept with its Referer. */
async function startImageServer(t) {
  const requests = [];
  const image = redPng(8);
  const server = createServer((request, response) => {
    requests.push({ url: request.url, referer: request.headers.referer ?? null });
    response.writeHead(200, { "content-type": "image/png" }).end(image);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  t.after(() => new Promise((done) => server.close(done)));
  return { origin: `http://127.0.0.1:${server.address().port}`, requests };
}

const identity = `doc_${randomUUID()}`;
const documentText = (web) => [
  "---",
  `tavo_id: ${identity}`,
  "---",
  "",
  "# Pictures",
  "",
  "![A red square](../red.png)",
  "",
  "[The report](../report.pdf)",
  "",
  "![Outside](../../red.png)",
  "",
  `![On the web](${web}/web.png)`,
  "",
].join("\n");

/** Counts policy violations from here on, so a preview that needs a looser policy shows up. */
function watchPolicy(app) {
  return app.execute(
    `window.__mediaViolations = [];
     document.addEventListener("securitypolicyviolation", (event) =>
       window.__mediaViolations.push(event.violatedDirective + " " + event.blockedURI));
     return true;`,
  );
}

/** Scrolls the editor until `css` is in the middle of the view (a pointer can only click what shows). */
async function reveal(app, css) {
  await waitForSelector(app, css);
  await app.execute(`document.querySelector(arguments[0]).scrollIntoView({ block: "center" });`, css);
}

/** The colour at the middle of a canvas matching `css`, as [r, g, b, a]. */
function canvasMiddle(app, css) {
  return waitForValue(
    app,
    `a drawn ${css}`,
    `const canvas = document.querySelector(arguments[0]);
     if (!canvas || canvas.width < 2) return null;
     const pixel = canvas.getContext("2d").getImageData(canvas.width >> 1, canvas.height >> 1, 1, 1).data;
     return pixel[3] === 0 ? null : [...pixel];`,
    [css],
  );
}

test("media in the Vault", testLimit, async (t) => {
  const web = await startImageServer(t);
  const place = persistentFolder(t);
  const app = await place.start();
  const root = app.vaultFolder("Media");
  mkdirSync(join(root, "notes"));
  writeFileSync(join(root, "red.png"), redPng(24));
  writeFileSync(join(root, "report.pdf"), bluePdf(3));
  writeFileSync(join(root, "notes", "pictures.md"), documentText(web.origin));
  const vaultId = await openNewVault(app, root);
  await watchPolicy(app);

  await t.test("an image of the Vault shows in a document's media block", async () => {
    const folder = `#explorer [role="treeitem"][data-path="notes"]`;
    await waitForSelector(app, folder);
    if ((await find(app, `${folder}[aria-expanded="false"]`)) !== undefined)
      await click(app, `${folder} .explorer-row__name`);
    await click(app, `#explorer [role="treeitem"][data-path="notes/pictures.md"] .explorer-row__name`);
    const tab = `section.document-tab[data-locator="${vaultId}:notes/pictures.md"]`;
    const image = `${tab} .block-frame[data-kind="media"] img[src^="blob:"]`;
    const size = await waitForValue(
      app,
      "the red square decoded in its media block",
      `const image = document.querySelector(arguments[0]);
       return image && image.complete && image.naturalWidth > 0
         ? { width: image.naturalWidth, alt: image.alt } : null;`,
      [image],
    );
    assert.deepEqual(size, { width: 24, alt: "A red square" });
    // The image above the Vault's root is refused, not read.
    await waitForSelector(app, `${tab} .block-frame[data-kind="media"] .media-block__note`, "Preview unavailable");
    const middle = await canvasMiddle(app, `${tab} .block-frame[data-kind="media"] canvas.media-block__page`);
    assert.deepEqual(middle, [0, 0, 255, 255], "the PDF link shows its first page");
  });

  await t.test("a web image loads only when clicked, without a referrer", async () => {
    const tab = `section.document-tab[data-locator="${vaultId}:notes/pictures.md"]`;
    await waitForSelector(app, `${tab} .media-block__load`, "Click to load this image");
    assert.deepEqual(web.requests, []);
    await reveal(app, `${tab} .media-block__load`);
    await click(app, `${tab} .media-block__load`);
    const width = await waitForValue(
      app,
      "the web image loaded",
      `const image = document.querySelector(arguments[0]);
       return image && image.complete && image.naturalWidth > 0 ? image.naturalWidth : null;`,
      [`${tab} img[src^="http://127.0.0.1"]`],
    );
    assert.equal(width, 8);
    assert.deepEqual(web.requests, [{ url: "/web.png", referer: null }]);
  });

  await t.test("the image goes full screen from its block", async () => {
    const tab = `section.document-tab[data-locator="${vaultId}:notes/pictures.md"]`;
    const button = `${tab} .media-block__action[aria-label="Open red.png in full screen"]`;
    await reveal(app, button);
    await click(app, button);
    const shown = await waitForValue(
      app,
      "the image in full screen",
      `return document.fullscreenElement?.tagName ?? null;`,
    );
    assert.equal(shown, "IMG");
    const left = await app.evaluate(`await document.exitFullscreen(); return true;`);
    assert.ok(left.ok, left.error);
  });

  await t.test("a PDF of the Vault opens in its file tab with its pages", async () => {
    await click(app, `#explorer [role="treeitem"][data-path="report.pdf"] .explorer-row__name`);
    const tab = `section.resource-tab[data-locator="${vaultId}:report.pdf"]`;
    await waitForSelector(app, `${tab} .pdf-preview[data-phase="ready"]`);
    const pages = await app.execute(
      `return document.querySelectorAll(arguments[0]).length;`,
      `${tab} .pdf-preview__page`,
    );
    assert.equal(pages, 3);
    const middle = await canvasMiddle(app, `${tab} .pdf-preview__page[data-page="1"][data-drawn="true"] canvas`);
    assert.deepEqual(middle, [0, 0, 255, 255]);
    // The engine's worker module, had it been loaded into the page itself, would have announced
    // itself here: the pages were drawn by a real worker, off the page's thread.
    assert.equal(await app.execute(`return typeof globalThis.pdfjsWorker;`), "undefined");
    await waitForSelector(app, `${tab} button`, "Open in default app");
  });

  await t.test("an image of the Vault shows in its file tab", async () => {
    await click(app, `#explorer [role="treeitem"][data-path="red.png"] .explorer-row__name`);
    const image = `section.resource-tab[data-locator="${vaultId}:red.png"] img.resource-preview__image`;
    const width = await waitForValue(
      app,
      "the red square in its file tab",
      `const image = document.querySelector(arguments[0]);
       return image && image.complete && image.naturalWidth > 0 ? image.naturalWidth : null;`,
      [image],
    );
    assert.equal(width, 24);
  });

  await t.test("nothing broke the page's content policy", async () => {
    assert.deepEqual(await app.execute(`return window.__mediaViolations;`), []);
  });
});
