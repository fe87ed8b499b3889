// What a tab shows for a page this build of the Studio does not draw yet.

import { pagePlaceholders, unknownPagePlaceholder } from "./messages";
import type { TabEntry } from "./shell-state";

export function PagePlaceholder({ entry }: { entry: TabEntry }) {
  const text = pagePlaceholders[entry.kind] ?? unknownPagePlaceholder;
  const heading =
    entry.kind === "editor" || entry.kind === "canvas" || entry.kind === "resource"
      ? entry.title
      : text.title;
  return (
    <div className="page-placeholder" data-page-kind={entry.kind}>
      <h1 className="page-placeholder__title">{heading}</h1>
      <p className="page-placeholder__body">{text.body}</p>
    </div>
  );
}
