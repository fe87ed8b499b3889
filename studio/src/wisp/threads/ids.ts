// Thread ids and turn stems. Each window counts its own ids; random base-36 characters keep two
// windows (or two runs) from ever choosing the same one.

export type RandomSource = () => number;

const base36 = "0123456789abcdefghijklmnopqrstuvwxyz";

function randomBase36(random: RandomSource, length: number): string {
  let text = "";
  for (let i = 0; i < length; i += 1) {
    text += base36[Math.min(35, Math.floor(random() * 36))];
  }
  return text;
}

function pad(value: number, width: number): string {
  return String(value).padStart(width, "0");
}

/** The UTC time as 14 digits, year to second. */
export function compactUtc(at: Date): string {
  return (
    pad(at.getUTCFullYear(), 4) +
    pad(at.getUTCMonth() + 1, 2) +
    pad(at.getUTCDate(), 2) +
    pad(at.getUTCHours(), 2) +
    pad(at.getUTCMinutes(), 2) +
    pad(at.getUTCSeconds(), 2)
  );
}

export class WispIds {
  private threads = 0;
  private questions = 0;

  constructor(private readonly random: RandomSource = Math.random) {}

  /** "t" + 14-digit UTC time + "-" + counter + "-" + 8 base-36 characters. */
  threadId(at: Date): string {
    this.threads += 1;
    return `t${compactUtc(at)}-${this.threads}-${randomBase36(this.random, 8)}`;
  }

  /** The stem shared by one question's turns, its run id and its keys. */
  turnStem(): string {
    this.questions += 1;
    return `q${this.questions}-${randomBase36(this.random, 8)}`;
  }
}

/** The ids of this window. */
export const windowIds = new WispIds();

export function youTurnId(stem: string): string {
  return `${stem}-you`;
}

export function wispTurnId(stem: string): string {
  return `${stem}-wisp`;
}
