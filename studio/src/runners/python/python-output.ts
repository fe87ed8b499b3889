// What a Python run prints, kept within the output limit: standard output and standard error
// append to one buffer that stops growing at the limit and remembers that it did.

import { outputLimits } from "../limits";
import { pythonTexts } from "../messages";

/** The output limit the worker holds to, whatever it was sent. */
export function clampOutputLimit(requested: number): number {
  if (!Number.isFinite(requested)) return outputLimits.fallback;
  return Math.min(outputLimits.max, Math.max(outputLimits.min, Math.floor(requested)));
}

export class OutputBuffer {
  private text = "";
  private overflowed = false;

  constructor(private readonly limit: number) {}

  append(chunk: string): void {
    if (chunk === "") return;
    const room = this.limit - this.text.length;
    if (chunk.length > room) this.overflowed = true;
    if (room > 0) this.text += chunk.slice(0, room);
  }

  get output(): string {
    return this.text;
  }

  get truncated(): boolean {
    return this.overflowed;
  }
}

function joinLines(first: string, second: string): string {
  if (first === "" || second === "") return first + second;
  return first.endsWith("\n") ? first + second : `${first}\n${second}`;
}

/**
 * The text of a finished run: the output, then the printed final value (empty when there is
 * none) on a line of its own; when anything did not fit, a final "[output truncated]" line with
 * the whole still within the limit; "Completed. No output." when there is nothing at all.
 */
export function finishedText(buffer: OutputBuffer, printedValue: string, limit: number): string {
  const text = joinLines(buffer.output, printedValue);
  if (!buffer.truncated && text.length <= limit) {
    return text === "" ? pythonTexts.noOutput : text;
  }
  const marker = `\n${pythonTexts.truncated}`;
  return text.slice(0, Math.max(0, limit - marker.length)) + marker;
}

/** The text of a failed run: the output so far, a line break and the error, within the limit. */
export function failedText(buffer: OutputBuffer, message: string, limit: number): string {
  return joinLines(buffer.output, message).slice(0, limit);
}
