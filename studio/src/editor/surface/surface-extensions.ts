// The one list of what the writing surface adds to a document's editor. Each feature of the
// surface lives in its own module and contributes one entry here; the buffer installs them all.

import type { Extension } from "@codemirror/state";
import { viewModeField } from "./view-mode";

export interface SurfaceContext {
  /** The buffer's own id (not the file's `tavo_id`). */
  readonly documentId: string;
}

type SurfaceFeature = (context: SurfaceContext) => Extension;

const features: SurfaceFeature[] = [() => viewModeField];

export function surfaceExtensions(context: SurfaceContext): Extension[] {
  return features.map((feature) => feature(context));
}
