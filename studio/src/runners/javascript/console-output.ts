// What a block wrote to its console, gathered on the host side: lines within the output budget,
// the last console.table value, and whether anything was cut. Output past the budget marks an
// overflow, which the engine's interrupt handler watches to stop a block that keeps printing.

import { maxConsoleCalls } from "./serialise-limits";

export type ConsoleKind = "line" | "table";

export class ConsoleOutput {
  private readonly gathered: string[] = [];
  private used = 0;
  private calls = 0;
  private overflowed = false;
  private cut = false;
  private table: string | null = null;

  constructor(private readonly maxChars: number) {}

  /** Records one console call and answers the output budget still left. */
  accept(kind: ConsoleKind, text: string, shortened: boolean): number {
    if (this.calls >= maxConsoleCalls) {
      this.cut = true;
      return this.remaining();
    }
    this.calls += 1;
    if (shortened) this.cut = true;
    if (kind === "table") {
      this.table = text === "" ? null : text;
      return this.remaining();
    }
    const separator = this.gathered.length > 0 ? 1 : 0;
    const room = Math.max(0, this.maxChars - this.used - separator);
    if (text.length > room) {
      this.gathered.push(text.slice(0, room));
      this.used = this.maxChars;
      this.overflowed = true;
      this.cut = true;
    } else {
      this.gathered.push(text);
      this.used += separator + text.length;
    }
    return this.remaining();
  }

  remaining(): number {
    return Math.max(0, this.maxChars - this.used);
  }

  get lines(): readonly string[] {
    return this.gathered;
  }

  /** True once the output went past the budget. */
  get overflow(): boolean {
    return this.overflowed;
  }

  /** True when anything written was cut or left out. */
  get shortened(): boolean {
    return this.cut;
  }

  /** The JSON text of the last console.table value, if any. */
  get tableJson(): string | null {
    return this.table;
  }
}
