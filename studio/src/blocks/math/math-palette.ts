// What the palette and "More math tools" insert. "#0" is where the selection goes and "#?" a
// placeholder the writer fills in; the equation field understands both.

export interface PaletteEntry {
  readonly label: string;
  readonly latex: string;
}

export const paletteEntries: readonly PaletteEntry[] = [
  { label: "Fraction", latex: "\\frac{#0}{#?}" },
  { label: "Power", latex: "#0^{#?}" },
  { label: "Root", latex: "\\sqrt{#0}" },
  { label: "Integral", latex: "\\int_{#?}^{#?} #0\\,dx" },
  { label: "Sum", latex: "\\sum_{#?}^{#?} #0" },
  { label: "Matrix", latex: "\\begin{bmatrix} #? & #? \\\\ #? & #? \\end{bmatrix}" },
  { label: "Symbols", latex: "\\alpha" },
];

export const moreMathTools: readonly PaletteEntry[] = [
  { label: "Limits", latex: "\\lim_{x\\to0} f(x)" },
  { label: "Operators", latex: "\\pm" },
  { label: "Vectors", latex: "\\vec{v}" },
  { label: "Logic", latex: "\\forall x" },
  { label: "Cases", latex: "\\begin{cases} #? & #? \\\\ #? & #? \\end{cases}" },
  { label: "Arrows", latex: "\\rightarrow" },
  { label: "Brackets", latex: "\\left(x\\right)" },
  { label: "Accents", latex: "\\hat{a}" },
  { label: "Greek", latex: "\\alpha \\beta \\gamma" },
  { label: "Delimiters", latex: "\\left|x\\right|" },
];
