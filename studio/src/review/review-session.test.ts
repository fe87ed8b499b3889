import { describe, expect, it } from "vitest";
import { reviewTexts } from "./messages";
import type { DiskVersion, FinishAnswer, ReviewSource } from "./review-session";
import { ReviewStore } from "./review-store";

/** A file on disk the test rewrites, with the change events a watcher would send. */
function fakeSource(mine: string, disk: DiskVersion, answer: FinishAnswer = { ok: true }) {
  const file = { current: disk as DiskVersion | null };
  const watchers = new Set<() => void>();
  const finished: { text: string; digest: string }[] = [];
  const source: ReviewSource = {
    locator: "v:notes/a.md",
    fileName: "a.md",
    kind: "conflict",
    mine,
    readDisk: async () => {
      if (file.current === null) throw new Error("gone");
      return file.current;
    },
    watch: (onChange) => {
      watchers.add(onChange);
      return () => watchers.delete(onChange);
    },
    finish: async (text, digest) => {
      finished.push({ text, digest });
      return answer;
    },
  };
  const rewrite = async (next: DiskVersion | null) => {
    file.current = next;
    for (const watcher of [...watchers]) watcher();
    await settle();
  };
  return { source, rewrite, finished, watchers };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const mine = "title\r\nmine one\r\nsame\r\nmine two\r\nend\r\n";
const disk1: DiskVersion = { text: "title\ndisk one\nsame\ndisk two\nend\n", digest: "sha256:1" };

describe("a review of the writer's version against the disk", () => {
  it("finishes with the merged bytes and the disk version's hash, then closes", async () => {
    const { source, finished, watchers } = fakeSource(mine, disk1);
    const store = new ReviewStore();
    const review = store.open(source);
    await settle();
    expect(review.getSnapshot().chunks).toHaveLength(2);
    expect(review.getSnapshot().current).toBe(0);
    review.choose(0, "theirs");
    review.next();
    expect(review.getSnapshot().current).toBe(1);
    await review.finish();
    expect(finished).toEqual([
      { text: "title\r\ndisk one\r\nsame\r\nmine two\r\nend\r\n", digest: "sha256:1" },
    ]);
    expect(store.get(source.locator)).toBeUndefined();
    expect(watchers.size).toBe(0);
  });

  it("keeps the lines already taken when the file changes again, and says so", async () => {
    const { source, rewrite, finished } = fakeSource(mine, disk1);
    const review = new ReviewStore().open(source);
    await settle();
    review.choose(0, "theirs");
    await rewrite({ text: "title\ndisk one\nsame\ndisk two\nend\nappended\n", digest: "sha256:2" });
    const state = review.getSnapshot();
    expect(state.notice).toBe(reviewTexts.diskChanged);
    expect(state.diskDigest).toBe("sha256:2");
    // "disk one" is already in; what still differs is the writer's second line and the new end.
    expect(state.chunks).toHaveLength(2);
    review.choose(1, "theirs");
    await review.finish();
    expect(finished[0]).toEqual({
      text: "title\r\ndisk one\r\nsame\r\nmine two\r\nend\r\nappended\r\n",
      digest: "sha256:2",
    });
  });

  it("ignores a change event that leaves the file as it was", async () => {
    const { source, rewrite } = fakeSource(mine, disk1);
    const review = new ReviewStore().open(source);
    await settle();
    review.choose(1, "theirs");
    const before = review.getSnapshot();
    await rewrite(disk1);
    expect(review.getSnapshot()).toBe(before);
  });

  it("cancelling writes nothing and closes; a failed first read offers nothing to finish", async () => {
    const { source, finished } = fakeSource(mine, disk1);
    const store = new ReviewStore();
    const review = store.open(source);
    await settle();
    review.cancel();
    expect(store.get(source.locator)).toBeUndefined();
    expect(finished).toEqual([]);

    const broken = fakeSource(mine, disk1);
    await broken.rewrite(null);
    const failed = store.open(broken.source);
    await settle();
    expect(failed.getSnapshot()).toMatchObject({ phase: "failed", error: reviewTexts.readFailed });
    await failed.finish();
    expect(broken.finished).toEqual([]);
  });

  it("stays open with the reason when finishing is refused", async () => {
    const refused = { ok: false, message: reviewTexts.changedWhileReviewing } as const;
    const { source } = fakeSource(mine, disk1, refused);
    const store = new ReviewStore();
    const review = store.open(source);
    await settle();
    await review.finish();
    expect(review.getSnapshot()).toMatchObject({
      phase: "ready",
      error: reviewTexts.changedWhileReviewing,
    });
    expect(store.get(source.locator)).toBe(review);
  });
});
