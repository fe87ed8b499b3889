// Identifiers the editor generates: a prefix, "_" and a time-ordered (version 7) UUID, so ids
// sort by creation time and never collide across windows.

function randomBytes(count: number): Uint8Array {
  const bytes = new Uint8Array(count);
  crypto.getRandomValues(bytes);
  return bytes;
}

/** A version-7 UUID in its canonical lower-case form. */
export function uuidV7(now: number = Date.now()): string {
  const bytes = randomBytes(16);
  // 48 bits of milliseconds, most significant first.
  let time = Math.max(0, Math.floor(now));
  for (let i = 5; i >= 0; i -= 1) {
    bytes[i] = time % 256;
    time = Math.floor(time / 256);
  }
  bytes[6] = 0x70 | ((bytes[6] ?? 0) & 0x0f);
  bytes[8] = 0x80 | ((bytes[8] ?? 0) & 0x3f);
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export type IdPrefix = "doc" | "blk" | "sb" | "cmd";

export function generatedId(prefix: IdPrefix, now?: number): string {
  return `${prefix}_${uuidV7(now)}`;
}
