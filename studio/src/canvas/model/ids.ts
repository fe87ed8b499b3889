// New card and connection ids: "node-" or "edge-" and a random UUID, drawn again while taken.

export type IdPrefix = "node" | "edge";

function randomUuid(): string {
  return crypto.randomUUID();
}

export function newId(prefix: IdPrefix, taken: (id: string) => boolean): string {
  for (;;) {
    const id = `${prefix}-${randomUuid()}`;
    if (!taken(id)) return id;
  }
}
