// Whether the math blocks show Wisp's notation suggestions. One switch for every block on the
// page, kept while the Studio runs.

let on = true;
const listeners = new Set<() => void>();

export const notationAssistance = {
  isOn: (): boolean => on,
  set(value: boolean): void {
    if (value === on) return;
    on = value;
    for (const listener of [...listeners]) listener();
  },
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};
