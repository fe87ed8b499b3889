// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resourceTexts } from "../messages";
import { loadPreview, previewTypeOf } from "./preview-kinds";
import { ResourcePreview, type PreviewSource } from "./resource-preview";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("how a file is previewed", () => {
  it.each([
    ["Scans/report.PDF", "pdf", "application/pdf"],
    ["photo.jpeg", "image", "image/jpeg"],
    ["logo.svg", "image", "image/svg+xml"],
    ["cover.avif", "image", "image/avif"],
    ["clip.mov", "video", "video/quicktime"],
    ["talk.mp3", "audio", "audio/mpeg"],
    ["notes/data.yml", "text", ""],
    ["script.ts", "text", ""],
    ["archive.tar.gz", "none", ""],
    ["song.ogg", "none", ""],
    ["Makefile", "none", ""],
    ["v1.2/README", "none", ""],
  ])("%s as %s", (path, kind, mediaType) => {
    expect(previewTypeOf(path)).toEqual({ kind, mediaType });
  });
});

describe("reading a file for its preview", () => {
  const reading = (answer: Uint8Array | null | Error) =>
    vi.fn(async () => {
      if (answer instanceof Error) throw answer;
      return answer;
    });

  it("never reads a file it does not preview", async () => {
    const read = reading(new Uint8Array([1]));
    expect(await loadPreview("book.epub", read)).toEqual({ status: "not-previewed" });
    expect(read).not.toHaveBeenCalled();
  });

  it.each([
    ["a missing file", null, "unreadable"],
    ["a failed read", new Error("gone"), "unreadable"],
    ["exactly the limit", new Uint8Array(30000000), "ready"],
    ["one byte past the limit", new Uint8Array(30000001), "too-large"],
  ])("answers %s", async (_name, answer, status) => {
    expect((await loadPreview("a.png", reading(answer))).status).toBe(status);
  });
});

describe("the preview in a file tab", () => {
  let container: HTMLElement;
  let root: Root;
  beforeEach(() => {
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
    vi.restoreAllMocks();
  });

  const files = (contents: Record<string, Uint8Array | "too-large">): PreviewSource => ({
    readBytes: async (path) => contents[path] ?? null,
  });
  const settle = () => act(async () => new Promise((done) => setTimeout(done, 0)));

  it("shows a text file as its characters", async () => {
    const source = files({ "notes/list.csv": new TextEncoder().encode("a,b\n1,2\n") });
    act(() =>
      root.render(
        <ResourcePreview source={source} vaultId="v" path="notes/list.csv" name="list.csv" />,
      ),
    );
    await settle();
    expect(container.querySelector("pre")?.textContent).toBe("a,b\n1,2\n");
  });

  it("shows an image from an object address that is released when the tab goes", async () => {
    const made = vi.spyOn(URL, "createObjectURL").mockReturnValue("blob:photo");
    const released = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
    const source = files({ "photo.png": new Uint8Array([137, 80, 78, 71]) });
    act(() =>
      root.render(
        <ResourcePreview source={source} vaultId="v" path="photo.png" name="photo.png" />,
      ),
    );
    await settle();
    const image = container.querySelector("img");
    expect(image?.getAttribute("src")).toBe("blob:photo");
    expect(image?.alt).toBe("photo.png");
    expect((made.mock.calls[0]?.[0] as Blob).type).toBe("image/png");
    act(() => root.render(<p />));
    expect(released).toHaveBeenCalledWith("blob:photo");
  });

  it.each([
    ["missing", "gone.png", resourceTexts.unreadable],
    ["not previewed", "book.epub", resourceTexts.notPreviewed],
    ["over the preview limit (never read)", "scan.pdf", resourceTexts.tooLarge],
  ])("says so when the file is %s", async (_name, path, text) => {
    const source = files({ "scan.pdf": "too-large" });
    act(() => root.render(<ResourcePreview source={source} vaultId="v" path={path} name={path} />));
    await settle();
    expect(container.querySelector(".resource-preview__note")?.textContent).toBe(text);
  });

  it("drops the answer for a file it no longer shows", async () => {
    let answerFirst: (bytes: Uint8Array) => void = () => undefined;
    const source: PreviewSource = {
      readBytes: (path) =>
        path === "first.txt"
          ? new Promise((done) => (answerFirst = done))
          : Promise.resolve(new TextEncoder().encode("second")),
    };
    act(() =>
      root.render(
        <ResourcePreview source={source} vaultId="v" path="first.txt" name="first.txt" />,
      ),
    );
    act(() =>
      root.render(
        <ResourcePreview source={source} vaultId="v" path="second.txt" name="second.txt" />,
      ),
    );
    await settle();
    answerFirst(new TextEncoder().encode("first"));
    await settle();
    expect(container.querySelector("pre")?.textContent).toBe("second");
  });
});
