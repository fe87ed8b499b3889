import { describe, expect, it } from "vitest";
import { formatDate, formatSize, relativeTime } from "./format";

const second = 1000;
const minute = 60 * second;
const hour = 60 * minute;
const day = 24 * hour;

describe("sizes", () => {
  it.each([
    [0, "—"],
    [-5, "—"],
    [1, "1 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1024 * 1024 - 1, "1024 KB"],
    [1024 * 1024, "1.0 MB"],
    [5.25 * 1024 * 1024, "5.3 MB"],
    [3 * 1024 * 1024 * 1024, "3072.0 MB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe("dates", () => {
  it("reads the local medium date, and a dash without a time", () => {
    expect(formatDate(new Date(2025, 2, 7, 23, 59).getTime(), "en-US")).toBe("Mar 7, 2025");
    expect(formatDate(new Date(2024, 11, 31, 0, 1).getTime(), "en-GB")).toBe("31 Dec 2024");
    expect(formatDate(0, "en-US")).toBe("—");
  });
});

describe("relative times", () => {
  const now = new Date(2025, 5, 15, 12, 0, 0).getTime();

  it.each([
    [0, "at an unknown time"],
    [-1, "at an unknown time"],
    [now, "just now"],
    [now - 59 * second, "just now"],
    [now + 5 * minute, "just now"],
    [now - 60 * second, "1 minute ago"],
    [now - 89 * second, "1 minute ago"],
    [now - 90 * second, "2 minutes ago"],
    [now - 45 * minute, "45 minutes ago"],
    [now - hour, "1 hour ago"],
    [now - 90 * minute, "2 hours ago"],
    [now - 23 * hour, "23 hours ago"],
    [now - day, "1 day ago"],
    [now - 29 * day, "29 days ago"],
  ])("%d reads %s", (time, text) => {
    expect(relativeTime(time, now, "en-US")).toBe(text);
  });

  it("gives the date itself from 30 days on", () => {
    expect(relativeTime(now - 30 * day, now, "en-US")).toBe(
      `on ${formatDate(now - 30 * day, "en-US")}`,
    );
    expect(relativeTime(new Date(2024, 0, 2, 9).getTime(), now, "en-US")).toBe("on Jan 2, 2024");
  });
});
