import { describe, expect, it } from "vitest";
import type { DiskVersion, ReviewSource } from "../review/review-session";
import { ReviewStore } from "../review/review-store";
import { attentionTexts } from "./messages";
import { compareCopy, type ConflictItem, type CopyReviewHost } from "./copy-review";
import { settle } from "./test-sync";

const item: ConflictItem = {
  id: "c1",
  kind: "conflict",
  path: "notes/plan.md",
  copyPath: "notes/plan (conflict, laptop).md",
  message: "Both machines changed notes/plan.md.",
};

function fakeHost(files: Map<string, string>, saveAnswer: string | null = null, trashWorks = true) {
  const log: string[] = [];
  const reviews = new ReviewStore();
  const host: CopyReviewHost = {
    openDocument: (locator) => log.push(`open ${locator}`),
    openReview: (source: ReviewSource) => void reviews.open(source),
    readFile: async (locator): Promise<DiskVersion> => {
      const text = files.get(locator);
      if (text === undefined) throw new Error("gone");
      return { text, digest: `d:${text.length}` };
    },
    watch: () => () => undefined,
    saveReviewed: async (locator, text, digest) => {
      log.push(`save ${locator} ${JSON.stringify(text)} over ${digest}`);
      if (saveAnswer === null) files.set(locator, text);
      return saveAnswer;
    },
    trash: async (path) => {
      log.push(`trash ${path}`);
      if (trashWorks) files.delete(`v1:${path}`);
      return trashWorks;
    },
    report: (message) => log.push(`report ${message}`),
    refresh: () => log.push("refresh"),
  };
  return { host, log, reviews };
}

const twoFiles = () =>
  new Map([
    ["v1:notes/plan.md", "one\ntwo here\nthree\n"],
    ["v1:notes/plan (conflict, laptop).md", "one\ntwo there\nthree\n"],
  ]);

describe("comparing a conflict copy", () => {
  it("saves the chosen text into the file, then moves the copy to the Trash", async () => {
    const files = twoFiles();
    const { host, log, reviews } = fakeHost(files);
    expect(await compareCopy(host, "v1", item)).toBeNull();
    const session = reviews.get("v1:notes/plan.md")!;
    await settle();
    expect(session.source.labels).toEqual({
      mine: attentionTexts.reviewMine,
      disk: attentionTexts.reviewDisk,
    });
    expect(session.getSnapshot()).toMatchObject({ phase: "ready", chunks: [{}] });
    // The copy's line stays (the writer's side), so the file takes "two there".
    await session.finish();
    expect(log).toEqual([
      "open v1:notes/plan.md",
      `save v1:notes/plan.md "one\\ntwo there\\nthree\\n" over d:${"one\ntwo here\nthree\n".length}`,
      "trash notes/plan (conflict, laptop).md",
      "refresh",
    ]);
    expect([...files.keys()]).toEqual(["v1:notes/plan.md"]);
    expect(reviews.get("v1:notes/plan.md")).toBeUndefined();
  });

  it("keeps the copy and the review when the file's tab refuses the save", async () => {
    const files = twoFiles();
    const { host, log, reviews } = fakeHost(files, attentionTexts.unsavedEdits);
    await compareCopy(host, "v1", item);
    await settle();
    const session = reviews.get("v1:notes/plan.md")!;
    await session.finish();
    expect(log.some((line) => line.startsWith("trash"))).toBe(false);
    expect(files.size).toBe(2);
    expect(session.getSnapshot()).toMatchObject({
      phase: "ready",
      error: attentionTexts.unsavedEdits,
    });
  });

  it("says so when the copy stays behind after the file was saved", async () => {
    const { host, log, reviews } = fakeHost(twoFiles(), null, false);
    await compareCopy(host, "v1", item);
    await settle();
    await reviews.get("v1:notes/plan.md")!.finish();
    expect(log.slice(-3)).toEqual([
      "trash notes/plan (conflict, laptop).md",
      `report ${attentionTexts.trashFailed}`,
      "refresh",
    ]);
  });

  it("opens nothing when the copy cannot be read", async () => {
    const files = twoFiles();
    files.delete("v1:notes/plan (conflict, laptop).md");
    const { host, log, reviews } = fakeHost(files);
    expect(await compareCopy(host, "v1", item)).toBe(attentionTexts.copyUnreadable);
    expect(log).toEqual([]);
    expect(reviews.getSnapshot().size).toBe(0);
  });
});
