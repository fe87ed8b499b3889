// The parts of the Studio a first screen never needs: the editor with everything drawn on it,
// boards and their page, the outline, the Advanced Toolbar, Wisp and Quarry. They load when first
// shown, so start-up pays only for the shell and the pages; once loaded they stay loaded.

import { lazy, Suspense, type ComponentType } from "react";

function deferred<Props extends object>(load: () => Promise<ComponentType<Props>>) {
  const Loaded = lazy(async () => ({ default: await load() }));
  return function DeferredPart(props: Props) {
    return (
      <Suspense fallback={<div className="deferred-part" aria-busy="true" />}>
        <Loaded {...props} />
      </Suspense>
    );
  };
}

export const DocumentTab = deferred(() =>
  import("../editing/document-tab").then((module) => module.DocumentTab),
);

export const OutlinePanel = deferred(() =>
  import("../editor/outline/outline-panel").then((module) => module.OutlinePanel),
);

export const AdvancedToolbar = deferred(() =>
  import("../commands/advanced-toolbar").then((module) => module.AdvancedToolbar),
);

export const BoardTab = deferred(() =>
  import("../canvas/board/board-tab").then((module) => module.BoardTab),
);

export const CanvasLibraryPage = deferred(() =>
  import("../canvas/library/canvas-library-page").then((module) => module.CanvasLibraryPage),
);

export const WispPage = deferred(() =>
  import("../wisp/surfaces/wisp-page").then((module) => module.WispPage),
);

export const WispPanel = deferred(() =>
  import("../wisp/surfaces/wisp-panel").then((module) => module.WispPanel),
);

export const QuarryPage = deferred(() =>
  import("../quarry/quarry-page").then((module) => module.QuarryPage),
);
