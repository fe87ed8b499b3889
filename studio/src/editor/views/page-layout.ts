// The page view's arithmetic: A4 pages at 96 dots per inch, 794 pixels wide and 1123 high, with
// 931 pixels of text between 96-pixel margins and 24 pixels between pages. A rendered block that
// would cross the bottom of a page's text starts the next page; the break before it fills the
// rest of the page, the bottom margin, the gap and the next page's top margin.

export const pageWidth = 794;
export const pageHeight = 1123;
export const pageTextHeight = 931;
export const pageMargin = 96;
export const pageGap = 24;
/** A break's height before the remainder of its page: bottom margin, gap, top margin. */
export const pageBreakBase = pageMargin + pageGap + pageMargin;
/** Past this many lines breaks are not computed. */
export const pageLineLimit = 10000;
/** The space the page keeps to the container's edges when it is scaled down. */
const containerInset = 32;

/** How much the page is scaled to fit a container of this width. */
export function pageScale(containerWidth: number): number {
  return Math.min(1, Math.max(0.2, (containerWidth - containerInset) / pageWidth));
}

/** A rendered block of the document, top to bottom: where it starts and its height. */
export interface LaidBlock {
  readonly pos: number;
  readonly height: number;
}

/** A page break before the block at `pos`; `remainder` is what was left of the page's text. */
export interface PageBreak {
  readonly pos: number;
  readonly remainder: number;
}

export type PageLayout =
  | { readonly status: "laid"; readonly breaks: readonly PageBreak[]; readonly height: number }
  | { readonly status: "paused"; readonly reason: "long" | "tall" };

/** The height the pages take: whole pages and the gaps between them. */
export function pagesHeight(breaks: number): number {
  return pageHeight * (breaks + 1) + pageGap * breaks;
}

export function pageBreakHeight(remainder: number): number {
  return pageBreakBase + remainder;
}

export function layoutPages(blocks: readonly LaidBlock[], lineCount: number): PageLayout {
  if (lineCount > pageLineLimit) return { status: "paused", reason: "long" };
  const breaks: PageBreak[] = [];
  let used = 0;
  for (const block of blocks) {
    if (block.height > pageTextHeight) return { status: "paused", reason: "tall" };
    if (used > 0 && used + block.height > pageTextHeight) {
      breaks.push({ pos: block.pos, remainder: pageTextHeight - used });
      used = 0;
    }
    used += block.height;
  }
  return { status: "laid", breaks, height: pagesHeight(breaks.length) };
}

/** True when two layouts draw the same pages (no need to redraw). */
export function sameLayout(a: PageLayout | null, b: PageLayout | null): boolean {
  if (a === null || b === null) return a === b;
  if (a.status === "paused" || b.status === "paused")
    return (
      a.status === b.status &&
      a.status === "paused" &&
      b.status === "paused" &&
      a.reason === b.reason
    );
  return (
    a.breaks.length === b.breaks.length &&
    a.breaks.every(
      (brk, i) =>
        brk.pos === b.breaks[i]!.pos && Math.abs(brk.remainder - b.breaks[i]!.remainder) < 1,
    )
  );
}
