import { describe, expect, it } from "vitest";
import { reviewTexts } from "./messages";
import type { DiskVersion } from "./review-session";
import { interruptedSaveReview, type ReviewFiles } from "./review-sources";
import { ReviewStore } from "./review-store";

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

/** One file on disk the test can rewrite, with the change events a watcher would send. */
function diskFile(initial: DiskVersion) {
  let current = initial;
  const reads: string[] = [];
  const watchers = new Set<() => void>();
  const files: ReviewFiles = {
    read: async (locator) => {
      reads.push(locator);
      return current;
    },
    watch: (_locator, onChange) => {
      watchers.add(onChange);
      return () => watchers.delete(onChange);
    },
  };
  const rewrite = async (next: DiskVersion) => {
    current = next;
    for (const watcher of [...watchers]) watcher();
    await settle();
  };
  return { files, reads, rewrite, watchers };
}

const locator = "v1:notes/plan.md";
// What the save preserved: CRLF line ends, a trailing blank and no final line break.
const previous = "---\r\ntavo_id: doc_1\r\n---\r\n\r\nkept\r\nmine\r\nend  ";
const disk: DiskVersion = {
  text: "---\ntavo_id: doc_1\n---\n\nkept\ntheirs\nend  ",
  digest: "sha256:disk",
};

describe("a review of an interrupted save's previous bytes against the file", () => {
  it("is none when the save kept no previous bytes", async () => {
    const { files, reads } = diskFile(disk);
    const restored: string[] = [];
    const source = await interruptedSaveReview(
      files,
      locator,
      async () => null,
      async (text) => restored.push(text) > 0,
    );
    expect(source).toBeNull();
    expect(reads).toEqual([]);
    expect(restored).toEqual([]);
  });

  it("shows the previous bytes as the recovery side and the file as the disk side", async () => {
    const { files, reads } = diskFile(disk);
    const source = await interruptedSaveReview(
      files,
      locator,
      async () => previous,
      async () => true,
    );
    expect(source).toMatchObject({
      locator,
      fileName: "plan.md",
      kind: "recovery",
      mine: previous,
    });
    expect(await source!.readDisk()).toEqual(disk);
    expect(reads).toEqual([locator]);
  });

  it.each([
    ["keeping every line restores the previous bytes unchanged", [], previous],
    [
      "taking the changed line from disk keeps every other byte of the previous side",
      [0],
      "---\r\ntavo_id: doc_1\r\n---\r\n\r\nkept\r\ntheirs\r\nend  ",
    ],
  ])("%s", async (_name, taken: number[], expected) => {
    const { files, watchers } = diskFile(disk);
    const restored: string[] = [];
    const source = await interruptedSaveReview(
      files,
      locator,
      async () => previous,
      async (text) => restored.push(text) > 0,
    );
    const store = new ReviewStore();
    const review = store.open(source!);
    await settle();
    expect(review.getSnapshot().chunks).toHaveLength(1);
    for (const index of taken) review.choose(index, "theirs");
    await review.finish();
    expect(restored).toEqual([expected]);
    expect(store.get(locator)).toBeUndefined();
    expect(watchers.size).toBe(0);
  });

  it("stays open without a message when the restore is turned down, and follows the file", async () => {
    const { files, rewrite } = diskFile(disk);
    let accept = false;
    const restored: string[] = [];
    const source = await interruptedSaveReview(
      files,
      locator,
      async () => previous,
      async (text) => {
        restored.push(text);
        return accept;
      },
    );
    const store = new ReviewStore();
    const review = store.open(source!);
    await settle();
    await review.finish();
    expect(review.getSnapshot()).toMatchObject({ phase: "ready", error: null });
    expect(store.get(locator)).toBe(review);

    await rewrite({ text: "---\ntavo_id: doc_1\n---\n\nkept\nmine\nend  ", digest: "sha256:2" });
    expect(review.getSnapshot().notice).toBe(reviewTexts.diskChanged);
    expect(review.getSnapshot().chunks).toHaveLength(0);
    accept = true;
    await review.finish();
    expect(restored).toEqual([previous, previous]);
    expect(store.get(locator)).toBeUndefined();
  });

  it("passes on a failed read of the previous bytes", async () => {
    const { files } = diskFile(disk);
    await expect(
      interruptedSaveReview(
        files,
        locator,
        async () => Promise.reject(new Error("unreadable")),
        async () => true,
      ),
    ).rejects.toThrow("unreadable");
  });
});
