// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import type { BlockRenderContext } from "../../editor/surface/block-kinds";
import { mediaPath, mediaResolver, maxPreviewBase64 } from "../../editor/surface/media-host";
import type { MediaResolution, SurfaceHost } from "../../editor/surface/surface-host";
import { renderMedia } from "./media-block";
import { mediaTarget } from "./media-target";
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
  const source = (files: Record<string, Uint8Array | Error>, open = true) => ({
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
      "failed",
    ],
  ])("answers %s", async (_name, files, target, status) => {
    expect((await mediaResolver(files, urls)(target)).status).toBe(status);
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
