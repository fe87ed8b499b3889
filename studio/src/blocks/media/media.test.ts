// @vitest-environment happy-dom
import { describe, expect, it, vi } from "vitest";
import type { BlockRenderContext } from "../../editor/surface/block-kinds";
import {
  maxPreviewBase64,
  mediaOpener,
  mediaPath,
  mediaResolver,
  resolvedMediaBlob,
} from "../../editor/surface/media-host";
import type { MediaResolution, SurfaceHost } from "../../editor/surface/surface-host";
import { renderMedia } from "./media-block";
import { mediaTarget, withAltText } from "./media-target";
import { mediaTexts } from "./messages";

describe("what a media paragraph points at", () => {
  it.each([
    [
      '![A light](images/light.png "Dusk")',
      {
        isImage: true,
        text: "A light",
        target: "images/light.png",
        form: "image",
        name: "light.png",
      },
    ],
    [
      "[Report](<files/annual report.pdf>)",
      {
        isImage: false,
        text: "Report",
        target: "files/annual report.pdf",
        form: "document",
        name: "annual report.pdf",
      },
    ],
    ["[Song](audio/song%201.mp3)", { form: "audio", name: "song 1.mp3" }],
    ["![clip](clips/a.webm)", { isImage: true, form: "video" }],
    ["![x](a_(1).png)", { target: "a_(1).png" }],
  ])("%s", (source, expected) => {
    expect(mediaTarget(source)).toMatchObject(expected);
  });

  it("is nothing for text around the link", () => {
    expect(mediaTarget("See ![x](a.png)")).toBeNull();
  });
});

describe("resolving media of a document", () => {
  const png = new Uint8Array([137, 80, 78, 71]);
  const made: string[] = [];
  const revoked: string[] = [];
  const urls = {
    create: () => {
      made.push(`blob:${made.length}`);
      return made.at(-1)!;
    },
    revoke: (url: string) => void revoked.push(url),
  };
  const source = (files: Record<string, Uint8Array | Error | "too-large">, open = true) => ({
    vaultOpen: () => open,
    documentPath: () => "chapters/one.md",
    readBytes: async (path: string) => {
      const file = files[path];
      if (file instanceof Error) throw file;
      return file ?? null;
    },
  });

  it.each([
    ["../b.png", "b.png"],
    ["img/a%20b.png", "chapters/img/a b.png"],
    ["./c.png#frag", "chapters/c.png"],
    ["../../b.png", null],
    ["/abs/b.png", null],
    ["https://example.com/b.png", null],
    ["a\\b.png", null],
  ])("names %s as %s", (target, path) => {
    expect(mediaPath("chapters/one.md", target)).toBe(path);
  });

  it("gives an object address for a Vault image and releases it once", async () => {
    const resolve = mediaResolver(source({ "b.png": png }), urls);
    const result = await resolve("../b.png");
    if (result.status !== "resolved") throw new Error(result.status);
    expect(result.mediaType).toBe("image/png");
    result.release();
    result.release();
    expect(revoked).toEqual([result.url]);
  });

  it.each([
    ["no Vault is open", source({ "b.png": png }, false), "../b.png", "no-vault"],
    ["the type is not previewed", source({ "chapters/x.docx": png }), "x.docx", "unsupported"],
    ["the target leaves the Vault", source({}), "../../b.png", "unsupported"],
    ["the file is missing", source({}), "missing.png", "failed"],
    ["the read fails", source({ "chapters/e.png": new Error("gone") }), "e.png", "failed"],
    [
      "the file is too large",
      source({ "chapters/big.png": new Uint8Array((maxPreviewBase64 / 4) * 3 + 1) }),
      "big.png",
      "too-large",
    ],
    [
      "the Vault refused it by its size",
      source({ "chapters/huge.pdf": "too-large" }),
      "huge.pdf",
      "too-large",
    ],
  ])("answers %s", async (_name, files, target, status) => {
    expect((await mediaResolver(files, urls)(target)).status).toBe(status);
  });

  it.each([
    ["clip.mov", "video/quicktime"],
    ["voice.m4a", "audio/mp4"],
    ["take.ogg", "audio/ogg"],
    ["song.mp3", "audio/mpeg"],
  ])("resolves %s as %s", async (name, mediaType) => {
    const result = await mediaResolver(source({ [`chapters/${name}`]: png }), urls)(name);
    expect(result).toMatchObject({ status: "resolved", mediaType });
  });
});

describe("the media block", () => {
  function context(source: string, host?: SurfaceHost): BlockRenderContext {
    return {
      block: { kind: "media", from: 0, to: source.length, source, info: "" },
      readOnly: false,
      host,
      documentText: () => source,
      replaceSource: () => undefined,
      revealOffset: () => undefined,
    };
  }

  it("shows a Vault image and releases it when the block goes", async () => {
    let released = 0;
    const resolution: MediaResolution = {
      status: "resolved",
      url: "blob:image",
      mediaType: "image/png",
      release: () => void (released += 1),
    };
    const rendered = renderMedia(
      context("![Light](a.png)", { resolveMedia: async () => resolution }),
    );
    await Promise.resolve();
    await Promise.resolve();
    const image = rendered.dom.querySelector("img");
    expect(image?.getAttribute("src")).toBe("blob:image");
    expect(image?.alt).toBe("Light");
    rendered.destroy?.();
    expect(released).toBe(1);
  });

  it("releases an address that arrives after the block went", async () => {
    let released = 0;
    let answer: (value: MediaResolution) => void = () => undefined;
    const rendered = renderMedia(
      context("![Light](a.png)", { resolveMedia: () => new Promise((done) => (answer = done)) }),
    );
    rendered.destroy?.();
    answer({
      status: "resolved",
      url: "blob:x",
      mediaType: "image/png",
      release: () => void (released += 1),
    });
    await Promise.resolve();
    await Promise.resolve();
    expect(released).toBe(1);
  });

  it.each([
    ["without a Vault service", undefined, mediaTexts.openVault],
    [
      "when the load fails",
      { resolveMedia: async () => ({ status: "failed" }) as const },
      mediaTexts.unavailable,
    ],
    [
      "when the file is over the preview limit",
      { resolveMedia: async () => ({ status: "too-large" }) as const },
      "This file is too large to preview here. Open it in its app.",
    ],
  ])("says so %s", async (_name, host, text) => {
    const rendered = renderMedia(context("![Light](a.png)", host));
    await Promise.resolve();
    await Promise.resolve();
    expect(rendered.dom.querySelector(".media-block__note")?.textContent).toBe(text);
  });

  it("loads a web image only when asked, without a referrer", () => {
    const rendered = renderMedia(context("![Web](https://example.com/a.png)", {}));
    expect(rendered.dom.querySelector("img")).toBeNull();
    rendered.dom.querySelector<HTMLButtonElement>(".media-block__load")!.click();
    const image = rendered.dom.querySelector("img");
    expect(image?.getAttribute("src")).toBe("https://example.com/a.png");
    expect(image?.getAttribute("referrerpolicy")).toBe("no-referrer");
  });

  it("shows a document link as its card with the name", () => {
    const rendered = renderMedia(context("[The report](files/report.pdf)", {}));
    expect(rendered.dom.querySelector(".media-block__name")?.textContent).toBe("report.pdf");
    expect(rendered.dom.querySelector(".media-block__label")?.textContent).toBe("The report");
  });
});

describe("where a document's media target leads", () => {
  it.each([
    ["an image one folder up from a folder", "notes/doc.md", "../b.png", "b.png"],
    ["a sibling in the same folder", "notes/doc.md", "b.png", "notes/b.png"],
    ["a percent-encoded name", "notes/doc.md", "my%20photo.png", "notes/my photo.png"],
    ["a path that climbs and descends", "a/b/doc.md", "../../c/d.png", "c/d.png"],
    ["two folders up from the root", "doc.md", "../../b.png", null],
    ["one folder up from the root", "doc.md", "../b.png", null],
    ["an encoded climb above the root", "doc.md", "%2e%2e/b.png", null],
    ["an encoded leading slash", "doc.md", "%2Fetc/b.png", null],
    ["an encoded backslash", "doc.md", "a%5Cb.png", null],
    ["an encoded NUL", "doc.md", "a%00.png", null],
    ["a broken percent-encoding", "doc.md", "bad%zz.png", null],
    ["a drive letter", "doc.md", "C:/b.png", null],
    ["a data address", "doc.md", "data:image/png;base64,AAAA", null],
    ["a name unusable on some platforms", "doc.md", "a%3Fb.png", null],
  ])("%s", (_name, documentPath, target, path) => {
    expect(mediaPath(documentPath, target)).toBe(path);
  });
});

describe("a document image one folder up", () => {
  const reader = (documentPath: string) => {
    const read: string[] = [];
    const resolve = mediaResolver(
      {
        vaultOpen: () => true,
        documentPath: () => documentPath,
        readBytes: async (path) => {
          read.push(path);
          return new Uint8Array([137, 80, 78, 71]);
        },
      },
      { create: () => "blob:b", revoke: () => undefined },
    );
    return { read, resolve };
  };

  it('reads "b.png" at the Vault root for "![a](../b.png)" in a folder', async () => {
    const { read, resolve } = reader("notes/doc.md");
    const result = await resolve(mediaTarget("![a](../b.png)")!.target);
    expect(result.status).toBe("resolved");
    expect(read).toEqual(["b.png"]);
  });

  it('refuses "../../b.png" from the root without reading anything', async () => {
    const { read, resolve } = reader("doc.md");
    expect((await resolve(mediaTarget("![a](../../b.png)")!.target)).status).toBe("unsupported");
    expect(read).toEqual([]);
  });
});

describe("opening a media file in its app", () => {
  it("opens the file the target names from the document's folder", async () => {
    const openFile = vi.fn(async () => null);
    const open = mediaOpener({ documentPath: () => "notes/doc.md", openFile });
    expect(await open("../files/report.docx")).toEqual({ ok: true });
    expect(openFile).toHaveBeenCalledWith("files/report.docx");
  });

  type Opening = [string, string | null, string, (path: string) => Promise<string | null>];
  it.each<Opening>([
    ["a target above the Vault", "doc.md", "../x.pdf", async () => null],
    ["a document without a path", null, "x.pdf", async () => null],
    ["an app that could not open it", "doc.md", "x.pdf", async () => "No app."],
    [
      "a failing command",
      "doc.md",
      "x.pdf",
      async () => {
        throw new Error("bridge");
      },
    ],
  ])("answers a failure with its text for %s", async (_name, documentPath, target, openFile) => {
    const result = await mediaOpener({ documentPath: () => documentPath, openFile })(target);
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.message.length).toBeGreaterThan(0);
  });
});

describe("changing an image's description", () => {
  it.each([
    ['![old](a.png "Title")', "New words", '![New words](a.png "Title")'],
    ["![](<my file.png>)", "A [bracketed] note", "![A \\[bracketed\\] note](<my file.png>)"],
    ["  ![a\\]b](x.png)\n", "c", "  ![c](x.png)\n"],
    ["![a](x.png)", "two\nlines", "![two lines](x.png)"],
    ["[link](x.pdf)", "text", null],
  ])("%s", (source, text, expected) => {
    expect(withAltText(source, text)).toBe(expected);
  });

  it("reads back as the description it was given", () => {
    const written = withAltText("![x](a.png)", "back\\slash [and] brackets")!;
    expect(mediaTarget(written)?.text).toBe("back\\slash [and] brackets");
  });
});

describe("the media block's actions", () => {
  function context(
    source: string,
    host?: SurfaceHost,
    options: { readOnly?: boolean; written?: string[] } = {},
  ): BlockRenderContext {
    return {
      block: { kind: "media", from: 0, to: source.length, source, info: "" },
      readOnly: options.readOnly ?? false,
      host,
      documentText: () => source,
      replaceSource: (text) => void options.written?.push(text),
      revealOffset: () => undefined,
    };
  }
  const settle = () => new Promise((done) => setTimeout(done, 0));
  const resolved = (): MediaResolution => ({
    status: "resolved",
    url: "blob:media",
    mediaType: "image/png",
    release: () => undefined,
  });
  const actions = (dom: HTMLElement) =>
    [...dom.querySelectorAll<HTMLButtonElement>(".media-block__action")].map((b) =>
      b.getAttribute("aria-label"),
    );

  it("offers full screen, download and details once a Vault image shows", async () => {
    const fullScreen = vi.fn(async function (this: Element) {
      expect(this.tagName).toBe("IMG");
    });
    Object.defineProperty(HTMLElement.prototype, "requestFullscreen", {
      value: fullScreen,
      configurable: true,
    });
    const rendered = renderMedia(
      context("![Dusk](light.png)", { resolveMedia: async () => resolved() }),
    );
    expect(actions(rendered.dom)).toEqual([mediaTexts.details]);
    await settle();
    expect(actions(rendered.dom)).toEqual([
      mediaTexts.fullScreen("light.png"),
      mediaTexts.details,
      mediaTexts.download,
    ]);
    rendered.dom.querySelector<HTMLButtonElement>('[data-action="fullScreen"]')!.click();
    expect(fullScreen).toHaveBeenCalledTimes(1);
    delete (HTMLElement.prototype as { requestFullscreen?: unknown }).requestFullscreen;
  });

  it("downloads the file under its own name", async () => {
    const clicked: { href: string; download: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push({ href: this.getAttribute("href") ?? "", download: this.download });
    });
    const rendered = renderMedia(
      context("![Dusk](light.png)", { resolveMedia: async () => resolved() }),
    );
    await settle();
    rendered.dom.querySelector<HTMLButtonElement>('[data-action="download"]')!.click();
    expect(clicked).toEqual([{ href: "blob:media", download: "light.png" }]);
    vi.restoreAllMocks();
  });

  it("opens the file in its app and says why when that fails", async () => {
    const opened: string[] = [];
    const rendered = renderMedia(
      context("[Report](files/report.docx)", {
        openMedia: async (target) => {
          opened.push(target);
          return { ok: false, message: "No app could open this file." };
        },
      }),
    );
    rendered.dom.querySelector<HTMLButtonElement>('[data-action="open"]')!.click();
    await settle();
    expect(opened).toEqual(["files/report.docx"]);
    const status = rendered.dom.querySelector<HTMLElement>(".media-block__status")!;
    expect(status.hidden).toBe(false);
    expect(status.textContent).toBe("No app could open this file.");
  });

  it("writes a changed description back into the paragraph, never in a read-only view", () => {
    for (const readOnly of [false, true]) {
      const written: string[] = [];
      const rendered = renderMedia(context("![](a.png)", {}, { readOnly, written }));
      const hint = rendered.dom.querySelector<HTMLElement>(".media-block__alt-hint")!;
      expect(hint.textContent).toBe(mediaTexts.altHint);
      expect(hint.hidden).toBe(false);
      const field = rendered.dom.querySelector<HTMLInputElement>(".media-block__alt input")!;
      field.value = "A lamp at dusk";
      field.dispatchEvent(new Event("change"));
      expect(written).toEqual(readOnly ? [] : ["![A lamp at dusk](a.png)"]);
    }
  });

  it("keeps the bytes of a resolved address readable until it is released", async () => {
    const resolve = mediaResolver({
      vaultOpen: () => true,
      documentPath: () => "doc.md",
      readBytes: async () => new Uint8Array([1, 2, 3]),
    });
    const result = await resolve("a.pdf");
    if (result.status !== "resolved") throw new Error(result.status);
    expect(result.mediaType).toBe("application/pdf");
    expect(new Uint8Array(await resolvedMediaBlob(result.url)!.arrayBuffer())).toEqual(
      new Uint8Array([1, 2, 3]),
    );
    result.release();
    expect(resolvedMediaBlob(result.url)).toBeNull();
  });
});
