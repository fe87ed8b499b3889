// A PDF shown in its tab: the pages one under the other in a scrolling frame, drawn by the
// Studio's one PDF page view.

import { useEffect, useRef } from "react";
import { mountPdfPages } from "../../pdf";

/** Room the frame keeps on each side of the pages. */
const framePadding = 32;

export function PdfPreview({ bytes, label }: { bytes: Uint8Array; label: string }) {
  const frame = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = frame.current;
    if (element === null) return;
    return mountPdfPages(element, bytes, { classStem: "pdf-preview", padding: framePadding });
  }, [bytes]);
  return <div ref={frame} className="pdf-preview" role="region" aria-label={label} tabIndex={0} />;
}
