// UTC time text as threads store it: "YYYY-MM-DDTHH:MM:SS", an optional 1–9 digit fraction, "Z".

const timePattern = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d{1,9})?Z$/;

export function isUtcTime(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const match = timePattern.exec(value);
  if (match === null) return false;
  const [month, day, hour, minute, second] = match.slice(2, 7).map(Number) as number[];
  return (
    month! >= 1 &&
    month! <= 12 &&
    day! >= 1 &&
    day! <= 31 &&
    hour! <= 23 &&
    minute! <= 59 &&
    second! <= 60
  );
}

/** Whole seconds, as every time the Studio writes. */
export function formatUtcTime(at: Date): string {
  return at.toISOString().replace(/\.\d+Z$/, "Z");
}

/** Milliseconds since the epoch, for ordering; fractions beyond milliseconds are ignored. */
export function utcTimeValue(text: string): number {
  const trimmed = text.replace(/(\.\d{3})\d+Z$/, "$1Z");
  const value = Date.parse(trimmed);
  return Number.isNaN(value) ? 0 : value;
}
