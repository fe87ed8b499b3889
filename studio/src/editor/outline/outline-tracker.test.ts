import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DocumentHeading } from "./headings";
import { OutlineTracker, type TextSnapshot } from "./outline-tracker";

describe("OutlineTracker", () => {
  let snapshot: TextSnapshot;
  let text: string;
  let reads: number;
  let published: string[][];
  let tracker: OutlineTracker;

  const names = (headings: readonly DocumentHeading[]) => headings.map((h) => h.text);
  const type = (next: string) => {
    text = next;
    snapshot = { ...snapshot, revision: snapshot.revision + 1 };
    tracker.changed();
  };

  beforeEach(() => {
    vi.useFakeTimers();
    text = "# One\n";
    reads = 0;
    published = [];
    const key = {};
    snapshot = {
      key,
      revision: 0,
      read: () => {
        reads += 1;
        return text;
      },
    };
    tracker = new OutlineTracker(
      () => snapshot,
      (headings) => published.push(names(headings)),
    );
  });
  afterEach(() => {
    tracker.dispose();
    vi.useRealTimers();
  });

  it("reads the text once at the start", () => {
    expect(names(tracker.headings)).toEqual(["One"]);
    expect(reads).toBe(1);
  });

  it("reads a burst of typing once, after the interval", () => {
    type("# One\n#");
    type("# One\n# ");
    type("# One\n# T");
    type("# One\n# Two");
    expect(reads).toBe(1);
    vi.advanceTimersByTime(300);
    expect(reads).toBe(2);
    expect(published).toEqual([["One", "Two"]]);
  });

  it("ignores changes of the document that leave its text alone", () => {
    tracker.changed();
    tracker.changed();
    vi.advanceTimersByTime(1000);
    expect(reads).toBe(1);
    expect(published).toEqual([]);
  });

  it("reads another buffer at once and drops the pending read of the old one", () => {
    type("# One\n# Typed");
    text = "# Reloaded";
    snapshot = { ...snapshot, key: {}, revision: 0 };
    tracker.changed();
    expect(published).toEqual([["Reloaded"]]);
    vi.advanceTimersByTime(1000);
    expect(published).toEqual([["Reloaded"]]);
  });
});
