// Bounds how far the Python interpreter's WebAssembly memory may grow. The interpreter's binary
// defines its own memory with a maximum far above what a code block should ever take; the
// maximum is lowered in the binary itself, before it is compiled, so no code inside the sandbox
// can grow past it. The rewrite happens in place: the maximum keeps the number of bytes it was
// encoded in (a padded LEB128), so no section size or offset changes. Anything this reader does
// not fully understand is refused rather than guessed at.

/** 4096 pages of 64 KiB: 256 MiB. */
export const maxPythonMemoryPages = 4096;

export type MemoryBoundFailure =
  | "not-wasm"
  | "malformed"
  | "memory-count"
  | "memory-import"
  | "no-maximum"
  | "memory64"
  | "minimum-too-large";

export type MemoryBound =
  | { readonly ok: true; readonly bytes: Uint8Array<ArrayBuffer> }
  | { readonly ok: false; readonly reason: MemoryBoundFailure };

const header = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];
const importSectionId = 2;
const memorySectionId = 5;
const memoryKind = 2;

class Malformed extends Error {}

/** A cursor over the binary that refuses to read past the given end. */
class Reader {
  constructor(
    private readonly bytes: Uint8Array,
    public offset: number,
    private readonly end: number,
  ) {}

  get done(): boolean {
    return this.offset >= this.end;
  }

  byte(): number {
    if (this.offset >= this.end) throw new Malformed();
    return this.bytes[this.offset++] ?? 0;
  }

  /** An unsigned LEB128 of at most `bits` bits. */
  unsigned(bits: 32 | 64): number {
    const maxBytes = Math.ceil(bits / 7);
    let value = 0;
    let scale = 1;
    for (let index = 0; index < maxBytes; index += 1) {
      const byte = this.byte();
      value += (byte & 0x7f) * scale;
      scale *= 128;
      if ((byte & 0x80) === 0) {
        if (index === maxBytes - 1 && byte >> (bits - 7 * index) !== 0) throw new Malformed();
        return value;
      }
    }
    throw new Malformed();
  }

  /** A signed 33-bit LEB128 (heap types); only its length matters here. */
  skipSigned33(): void {
    for (let index = 0; index < 5; index += 1) {
      if ((this.byte() & 0x80) === 0) return;
    }
    throw new Malformed();
  }

  skip(count: number): void {
    if (count > this.end - this.offset) throw new Malformed();
    this.offset += count;
  }
}

/** Skips a value or reference type: one byte, or a reference prefix and its heap type. */
function skipValueType(reader: Reader): void {
  const type = reader.byte();
  if (type === 0x63 || type === 0x64) reader.skipSigned33();
}

interface Limits {
  readonly flags: number;
  readonly minimum: number;
  readonly maximum: number | null;
  readonly maximumOffset: number;
  readonly maximumLength: number;
}

/** Table and memory limits: a flag byte, the minimum and, when flagged, the maximum. */
function readLimits(reader: Reader): Limits {
  const flags = reader.byte();
  if (flags > 0x0f) throw new Malformed();
  const bits = (flags & 0x04) !== 0 ? 64 : 32;
  const minimum = reader.unsigned(bits);
  let maximum: number | null = null;
  const maximumOffset = reader.offset;
  if ((flags & 0x01) !== 0) maximum = reader.unsigned(bits);
  const maximumLength = reader.offset - maximumOffset;
  if ((flags & 0x08) !== 0) reader.unsigned(32);
  return { flags, minimum, maximum, maximumOffset, maximumLength };
}

/** Counts the memories the module imports. */
function countImportedMemories(reader: Reader): number {
  let memories = 0;
  const count = reader.unsigned(32);
  for (let entry = 0; entry < count; entry += 1) {
    reader.skip(reader.unsigned(32));
    reader.skip(reader.unsigned(32));
    const kind = reader.byte();
    switch (kind) {
      case 0x00:
        reader.unsigned(32);
        break;
      case 0x01:
        skipValueType(reader);
        readLimits(reader);
        break;
      case memoryKind:
        readLimits(reader);
        memories += 1;
        break;
      case 0x03:
        skipValueType(reader);
        reader.byte();
        break;
      case 0x04:
        reader.byte();
        reader.unsigned(32);
        break;
      default:
        throw new Malformed();
    }
  }
  if (!reader.done) throw new Malformed();
  return memories;
}

/** Writes `value` as an unsigned LEB128 of exactly `length` bytes (continuation-padded). */
function writePaddedLeb(target: Uint8Array, offset: number, length: number, value: number): void {
  let rest = value;
  for (let index = 0; index < length; index += 1) {
    const low = rest % 128;
    rest = Math.floor(rest / 128);
    target[offset + index] = index < length - 1 ? low | 0x80 : low;
  }
}

function encodedLength(value: number): number {
  let length = 1;
  for (let rest = Math.floor(value / 128); rest > 0; rest = Math.floor(rest / 128)) length += 1;
  return length;
}

function locateMemory(bytes: Uint8Array): Limits | MemoryBoundFailure {
  if (bytes.length < header.length || header.some((byte, index) => bytes[index] !== byte)) {
    return "not-wasm";
  }
  const file = new Reader(bytes, header.length, bytes.length);
  let imported = 0;
  let defined: Limits[] = [];
  let memorySections = 0;
  while (!file.done) {
    const id = file.byte();
    const size = file.unsigned(32);
    const start = file.offset;
    file.skip(size);
    const section = new Reader(bytes, start, start + size);
    if (id === importSectionId) {
      imported += countImportedMemories(section);
    } else if (id === memorySectionId) {
      memorySections += 1;
      const count = section.unsigned(32);
      defined = [];
      for (let index = 0; index < count; index += 1) defined.push(readLimits(section));
      if (!section.done) throw new Malformed();
    }
  }
  if (imported > 0) return "memory-import";
  const memory = defined[0];
  if (memorySections !== 1 || defined.length !== 1 || memory === undefined) return "memory-count";
  if ((memory.flags & 0x04) !== 0) return "memory64";
  if ((memory.flags & ~0x03) !== 0) return "malformed";
  if (memory.maximum === null) return "no-maximum";
  return memory;
}

/**
 * A copy of the binary whose one memory may grow to at most `maxPages`, or why that cannot be
 * done safely. A maximum already within the bound is left as it is.
 */
export function boundWasmMemory(
  bytes: Uint8Array,
  maxPages: number = maxPythonMemoryPages,
): MemoryBound {
  let memory: Limits | MemoryBoundFailure;
  try {
    memory = locateMemory(bytes);
  } catch (error) {
    if (error instanceof Malformed) return { ok: false, reason: "malformed" };
    throw error;
  }
  if (typeof memory === "string") return { ok: false, reason: memory };
  if (memory.minimum > maxPages) return { ok: false, reason: "minimum-too-large" };
  const bounded = bytes.slice();
  if (memory.maximum !== null && memory.maximum > maxPages) {
    if (encodedLength(maxPages) > memory.maximumLength) return { ok: false, reason: "malformed" };
    writePaddedLeb(bounded, memory.maximumOffset, memory.maximumLength, maxPages);
  }
  return { ok: true, bytes: bounded };
}
