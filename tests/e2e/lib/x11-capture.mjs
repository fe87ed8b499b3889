// Captures a window as the X server shows it (xwd) and turns it into a PNG, so a test sees
// what the display really drew, not only the web view's own snapshot.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { deflateSync } from "node:zlib";

const run = promisify(execFile);

/** The X11 windows named "TAVO" with their ids and sizes. */
export async function windowsNamed(title) {
  const { stdout } = await run("xwininfo", ["-root", "-tree"], { timeout: 30000 });
  const pattern = new RegExp(`^\\s*(0x[0-9a-f]+) "${title}": \\([^)]*\\)\\s+(\\d+)x(\\d+)`, "gm");
  return [...stdout.matchAll(pattern)].map((m) => ({
    id: m[1],
    width: Number(m[2]),
    height: Number(m[3]),
  }));
}

/** Decodes a ZPixmap XWD dump with 24 or 32 bits per pixel into RGB rows. */
function decodeXwd(data) {
  const field = (index) => data.readUInt32BE(index * 4);
  const headerSize = field(0);
  const [format, width, height] = [field(2), field(4), field(5)];
  const [byteOrder, bitsPerPixel, bytesPerLine] = [field(7), field(11), field(12)];
  const masks = [field(14), field(15), field(16)];
  const colours = field(19);
  if (format !== 2 || (bitsPerPixel !== 32 && bitsPerPixel !== 24)) {
    throw new Error(`unsupported XWD dump (format ${format}, ${bitsPerPixel} bits per pixel)`);
  }
  const start = headerSize + colours * 12;
  const bytes = bitsPerPixel / 8;
  const shift = (mask) => Math.log2(mask & -mask);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = start + y * bytesPerLine + x * bytes;
      let pixel = 0;
      for (let i = 0; i < bytes; i++) {
        const byte = data[at + (byteOrder === 0 ? i : bytes - 1 - i)];
        pixel += byte * 2 ** (8 * i);
      }
      for (let c = 0; c < 3; c++) {
        rgb[(y * width + x) * 3 + c] = Math.floor(pixel / 2 ** shift(masks[c])) & 0xff;
      }
    }
  }
  return { width, height, rgb };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, body) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(body.length);
  const typed = Buffer.concat([Buffer.from(type, "latin1"), body]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

function encodePng({ width, height, rgb }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const rows = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++) {
    rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The window's pixels as the X server has them: a PNG and the number of distinct colours. */
export async function captureWindow(id) {
  const { stdout } = await run("xwd", ["-id", id, "-silent"], {
    timeout: 30000,
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  const image = decodeXwd(stdout);
  const colours = new Set();
  for (let i = 0; i < image.rgb.length && colours.size < 1000; i += 3) {
    colours.add(image.rgb.readUIntBE(i, 3));
  }
  return { png: encodePng(image), width: image.width, height: image.height, colours: colours.size };
}
