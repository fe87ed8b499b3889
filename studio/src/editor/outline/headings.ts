// The headings of a Markdown text, as the outline and the table of contents list them: ATX
// headings at the top level ("#" to "######" followed by a blank or the end of the line). The
// front-matter block and fenced code are not part of the writing, so nothing in them counts.

export interface DocumentHeading {
  /** 1 to 6: the number of "#". */
  readonly level: number;
  /** The heading's words, without the markers around them. */
  readonly text: string;
  /** Offset of the start of the heading's line. */
  readonly from: number;
  /** Offset of the end of the heading's line. */
  readonly to: number;
  /** 1-based line number. */
  readonly line: number;
}

// Up to three spaces of indentation (four make indented code), one to six "#", then a blank or
// the end of the line.
const atxHeading = /^ {0,3}(#{1,6})(?:[ \t]+(.*?))?[ \t]*$/;
const fenceOpening = /^ {0,3}(`{3,}|~{3,})(.*)$/;

interface Fence {
  readonly marker: string;
  readonly length: number;
}

function openingFence(line: string): Fence | null {
  const match = fenceOpening.exec(line);
  if (match === null) return null;
  const run = match[1] ?? "";
  const marker = run.charAt(0);
  // A backtick fence's info string may not itself hold a backtick (that is inline code).
  if (marker === "`" && (match[2] ?? "").includes("`")) return null;
  return { marker, length: run.length };
}

function closesFence(line: string, fence: Fence): boolean {
  const trimmed = line.replace(/^ {0,3}/, "").trimEnd();
  return (
    trimmed.length >= fence.length &&
    trimmed.split("").every((char) => char === fence.marker) &&
    !line.startsWith("    ")
  );
}

/** The heading's words: a closing run of "#" goes only when a blank sets it apart. */
function headingText(content: string): string {
  const text = content.trim();
  if (/^#+$/.test(text)) return "";
  return text.replace(/[ \t]+#+$/, "").trim();
}

/** Number of lines taken by a front-matter block at the start of `lines`, or 0. */
function frontMatterLines(lines: readonly string[]): number {
  if (lines[0]?.trimEnd() !== "---") return 0;
  const close = lines.findIndex((line, index) => index > 0 && line.trimEnd() === "---");
  return close > 0 ? close + 1 : 0;
}

/** The headings of `text` in document order. Headings without words are left out. */
export function documentHeadings(text: string): DocumentHeading[] {
  const lines = text.split("\n");
  const headings: DocumentHeading[] = [];
  const skip = frontMatterLines(lines);
  let offset = 0;
  let fence: Fence | null = null;
  for (let index = 0; index < lines.length; index += 1) {
    const raw = lines[index] ?? "";
    const from = offset;
    offset += raw.length + 1;
    if (index < skip) continue;
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    if (fence !== null) {
      if (closesFence(line, fence)) fence = null;
      continue;
    }
    fence = openingFence(line);
    if (fence !== null) continue;
    const match = atxHeading.exec(line);
    if (match === null) continue;
    const words = headingText(match[2] ?? "");
    if (words === "") continue;
    headings.push({
      level: (match[1] ?? "").length,
      text: words,
      from,
      to: from + line.length,
      line: index + 1,
    });
  }
  return headings;
}
