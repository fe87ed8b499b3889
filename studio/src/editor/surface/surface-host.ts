// What the program around a document surface offers it. A document tab in the desktop program
// offers everything; a host that lacks a service (a preview, a test) leaves it out, and blocks
// that need it say where they can be opened instead.

import { StateEffect, StateField } from "@codemirror/state";
import type { HostCapability, SurfaceHost } from "./block-contracts";

export type { HostCapability, MediaOpening, MediaResolution, SurfaceHost } from "./block-contracts";

export function hostOffers(host: SurfaceHost, needs: readonly HostCapability[]): boolean {
  return needs.every((capability) => host[capability] !== undefined);
}

export const setSurfaceHost = StateEffect.define<SurfaceHost>();

/** The host of the surface; widgets are drawn again when it changes. */
export const surfaceHostField = StateField.define<SurfaceHost>({
  create: () => ({}),
  update(host, tr) {
    for (const effect of tr.effects) if (effect.is(setSurfaceHost)) host = effect.value;
    return host;
  },
});
