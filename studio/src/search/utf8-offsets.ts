// The core counts text in UTF-8 bytes; a JavaScript string counts UTF-16 code units. These turn
// one into the other by walking the string's code points, so a range can never land inside a
// surrogate pair or a multi-byte character.

function utf8Length(codePoint: number): number {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

/**
 * The string offset at which `byteOffset` falls, or null when the byte offset is past the end or
 * inside a character (the text is not the one the offsets were measured on).
 */
export function utf16Offset(text: string, byteOffset: number, from = { unit: 0, byte: 0 }) {
  let unit = from.unit;
  let byte = from.byte;
  while (byte < byteOffset && unit < text.length) {
    const codePoint = text.codePointAt(unit) ?? 0;
    byte += utf8Length(codePoint);
    unit += codePoint > 0xffff ? 2 : 1;
  }
  return byte === byteOffset ? { unit, byte } : null;
}

/** A UTF-8 byte range of `text` as string offsets; null when it does not fit the text. */
export function utf16Range(
  text: string,
  start: number,
  end: number,
): { from: number; to: number } | null {
  if (end < start) return null;
  const first = utf16Offset(text, start);
  if (first === null) return null;
  const second = utf16Offset(text, end, first);
  if (second === null) return null;
  return { from: first.unit, to: second.unit };
}
