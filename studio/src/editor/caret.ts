// Where the caret starts in a freshly opened document: at the end of the first line with
// something on it, after a front-matter block when the document has one.

/** `content` uses "\n" for every break, as the editor holds it. */
export function initialCaret(content: string): number {
  const lines = content.split("\n");
  let start = 0;
  if (lines[0]?.trimEnd() === "---") {
    const close = lines.findIndex((line, index) => index > 0 && line.trimEnd() === "---");
    if (close > 0) start = close + 1;
  }
  let offset = 0;
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i] ?? "";
    if (i >= start && line.trim() !== "") return offset + line.length;
    offset += line.length + 1;
  }
  return content.length;
}
