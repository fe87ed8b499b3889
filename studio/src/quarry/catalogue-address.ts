// Where this build's catalogue lives: asked of the program once per window. A build that
// configures none (and a Studio outside the program) gets no client, so nothing is requested.

import { isRecord, readNonEmptyString } from "../shell/fields";
import { createCatalogueClient, type CatalogueClient } from "./catalogue-client";

export type CommandCall = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

/** An absolute http or https address, or null for anything else. */
export function readCatalogueAddress(answer: unknown): string | null {
  const address = isRecord(answer) ? readNonEmptyString(answer["baseAddress"]) : undefined;
  if (address === undefined) return null;
  try {
    const url = new URL(address);
    return url.protocol === "http:" || url.protocol === "https:" ? address : null;
  } catch {
    return null;
  }
}

let asked: Promise<CatalogueClient | null> | null = null;

export function catalogueClient(call: CommandCall): Promise<CatalogueClient | null> {
  asked ??= call("quarry_catalogue_address").then(
    (answer) => {
      const address = readCatalogueAddress(answer);
      return address === null ? null : createCatalogueClient(address);
    },
    () => null,
  );
  return asked;
}
