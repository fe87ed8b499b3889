// A thread's title: the first line of its first question, shortened at a word when it is long.

import { wispTexts } from "../messages";

const whole = 72;
/** A cut moves back to a space only when that keeps more than this many characters. */
const keepAtLeast = 56;

export function threadTitle(question: string): string {
  const firstLine = (question.split(/\r?\n/, 1)[0] ?? "").trim();
  if (firstLine === "") return wispTexts.untitledConversation;
  const characters = [...firstLine];
  if (characters.length <= whole) return firstLine;
  let cut = characters.slice(0, whole);
  const space = cut.lastIndexOf(" ");
  if (space + 1 > keepAtLeast) cut = cut.slice(0, space);
  return `${cut.join("").trim()}…`;
}
