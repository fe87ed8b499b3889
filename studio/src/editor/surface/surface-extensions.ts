// The one list of what the writing surface adds to a document's editor. Each feature of the
// surface lives in its own module and contributes one entry here; the buffer installs them all.

import type { Extension } from "@codemirror/state";
import type { SurfaceContext } from "./surface-context";
import { viewModeField } from "./view-mode";
import { editLockExtensions } from "./edit-lock";
import { surfaceHostField } from "./surface-host";
import { blockScanField } from "../scan/block-field";
import { blockWidgetExtensions } from "../widgets/widget-field";
import { liveMarkdownStyling } from "../styling/live-styling";
import { viewBehaviour } from "../views/view-behaviour";
import { pageView } from "../views/page-view";
import { readingView } from "../views/reading-view";
import { insertionDialogLifetime } from "../insertion/insertion-store";
import { privateText } from "../private/private-text";
import { referenceDiagnostics } from "../references/reference-diagnostics";
import { caretFeature } from "../caret/caret-extension";
import { findFeature } from "../find/find-state";
import { selectionToolbarFeature } from "../selection-toolbar/selection-toolbar-state";
import { surfaceViewsFeature } from "../toolbar/surface-views";
import { editorCommandsExtension } from "../../commands/commands-extension";

export type { SurfaceContext } from "./surface-context";

type SurfaceFeature = (context: SurfaceContext) => Extension;

const features: SurfaceFeature[] = [
  () => viewModeField,
  () => [surfaceHostField, editLockExtensions(), viewBehaviour()],
  () => blockScanField,
  () => blockWidgetExtensions(),
  () => liveMarkdownStyling(),
  () => [pageView(), readingView()],
  ({ documentId }) => referenceDiagnostics(documentId),
  () => privateText(),
  ({ documentId }) => insertionDialogLifetime(documentId),
  (context) => surfaceViewsFeature(context),
  () => findFeature(),
  () => caretFeature(),
  () => selectionToolbarFeature(),
  ({ documentId }) => editorCommandsExtension(documentId),
];

export function surfaceExtensions(context: SurfaceContext): Extension[] {
  return features.map((feature) => feature(context));
}
