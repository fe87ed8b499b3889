// A line of Markdown as reading text: "**bold**", "*italic*" and `code` are drawn, everything
// else stays as written. Built as DOM nodes, never as HTML, so no text can become markup.

const inlinePattern = /(\*\*[^*\n]+\*\*|\*[^*\n]+\*|`[^`\n]+`)/;

export function inlineText(text: string): DocumentFragment {
  const fragment = document.createDocumentFragment();
  for (const piece of text.split(inlinePattern)) {
    if (piece === "") continue;
    let element: HTMLElement | null = null;
    if (piece.startsWith("**") && piece.endsWith("**") && piece.length > 4) {
      element = document.createElement("strong");
      element.textContent = piece.slice(2, -2);
    } else if (piece.startsWith("`") && piece.endsWith("`") && piece.length > 2) {
      element = document.createElement("code");
      element.textContent = piece.slice(1, -1);
    } else if (piece.startsWith("*") && piece.endsWith("*") && piece.length > 2) {
      element = document.createElement("em");
      element.textContent = piece.slice(1, -1);
    }
    fragment.append(element ?? document.createTextNode(piece));
  }
  return fragment;
}
