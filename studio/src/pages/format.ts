// How sizes, dates and times read on the pages. Times are milliseconds since the epoch; 0 (or
// less) means the file system gave none. A locale may be passed so tests read one fixed form;
// the pages use the writer's own.

import { formatTexts } from "./messages";

const kib = 1024;
const mib = 1024 * 1024;
const minute = 60_000;
const hour = 60 * minute;
const day = 24 * hour;

export function formatSize(bytes: number): string {
  if (!(bytes > 0)) return formatTexts.none;
  if (bytes < kib) return `${Math.round(bytes)} B`;
  if (bytes < mib) return `${Math.round(bytes / kib)} KB`;
  return `${(bytes / mib).toFixed(1)} MB`;
}

// Building a formatter costs far more than using one, and a page formats hundreds of dates per
// drawing; one formatter per locale and style is kept.
const formatters = new Map<string, Intl.DateTimeFormat>();

export function dateFormatter(
  locale: string | undefined,
  style: "date" | "time" | "day",
): Intl.DateTimeFormat {
  const key = `${locale ?? ""}\n${style}`;
  let formatter = formatters.get(key);
  if (formatter === undefined) {
    const options: Intl.DateTimeFormatOptions =
      style === "date"
        ? { year: "numeric", month: "short", day: "numeric" }
        : style === "time"
          ? { hour: "2-digit", minute: "2-digit" }
          : { weekday: "long", day: "numeric", month: "long" };
    formatter = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, formatter);
  }
  return formatter;
}

/** The local medium date: year, short month, day. */
export function formatDate(time: number, locale?: string): string {
  if (!(time > 0)) return formatTexts.none;
  return dateFormatter(locale, "date").format(time);
}

/** Hours and minutes in local time, for a row of the day it belongs to. */
export function formatTimeOfDay(time: number, locale?: string): string {
  return dateFormatter(locale, "time").format(time);
}

/** "just now", "2 minutes ago", "1 day ago", … and past a month the date itself. */
export function relativeTime(time: number, now: number, locale?: string): string {
  if (!(time > 0)) return formatTexts.unknownTime;
  const elapsed = now - time;
  // A clock that ran ahead on another machine gives a future time: still "just now".
  if (elapsed < minute) return formatTexts.justNow;
  if (elapsed < hour) return formatTexts.minutesAgo(Math.round(elapsed / minute));
  if (elapsed < day) return formatTexts.hoursAgo(Math.round(elapsed / hour));
  if (elapsed < 30 * day) return formatTexts.daysAgo(Math.round(elapsed / day));
  return formatTexts.onDate(formatDate(time, locale));
}
