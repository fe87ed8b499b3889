// The modal card both chart editors open in. It sits over the whole Studio rather than inside
// the block, so a draft survives the block being drawn again; Tab stays inside the card, Escape
// cancels, and closing returns the focus to the control that opened it.

import { focusFirst, handleDialogKey, rememberFocus } from "../../shell/dialog-focus";

export interface ChartDialog {
  readonly card: HTMLElement;
  /** The form's fields go here. */
  readonly body: HTMLElement;
  /** Shows why applying failed; an empty text hides it. */
  readonly showProblem: (message: string) => void;
  readonly close: () => void;
}

export interface ChartDialogOptions {
  readonly title: string;
  readonly applyLabel: string;
  readonly cancelLabel: string;
  readonly onApply: () => void;
  readonly opener: HTMLElement | null;
}

let dialogCount = 0;

function button(label: string, className: string, onClick: () => void): HTMLButtonElement {
  const element = document.createElement("button");
  element.type = "button";
  element.className = className;
  element.textContent = label;
  element.addEventListener("click", onClick);
  return element;
}

export function openChartDialog(options: ChartDialogOptions): ChartDialog {
  dialogCount += 1;
  const id = `chart-dialog-${dialogCount}`;
  const backdrop = document.createElement("div");
  backdrop.className = "chart-dialog__backdrop";
  const card = document.createElement("div");
  card.className = "chart-dialog";
  card.setAttribute("role", "dialog");
  card.setAttribute("aria-modal", "true");
  card.setAttribute("aria-labelledby", `${id}-title`);
  const heading = document.createElement("h2");
  heading.className = "chart-dialog__title";
  heading.id = `${id}-title`;
  heading.textContent = options.title;
  const body = document.createElement("div");
  body.className = "chart-dialog__body";
  const problem = document.createElement("p");
  problem.className = "chart-dialog__problem";
  problem.setAttribute("role", "alert");
  problem.hidden = true;
  const actions = document.createElement("div");
  actions.className = "chart-dialog__actions";
  const giveFocusBack = rememberFocus(options.opener);
  const close = () => {
    backdrop.remove();
    giveFocusBack();
  };
  actions.append(
    button(options.cancelLabel, "chart-dialog__button", close),
    button(options.applyLabel, "chart-dialog__button chart-dialog__button--primary", () =>
      options.onApply(),
    ),
  );
  card.append(heading, body, problem, actions);
  backdrop.append(card);
  card.addEventListener("keydown", (event) => {
    // Keys typed in the card belong to the card, never to the editor underneath.
    event.stopPropagation();
    handleDialogKey(card, event, close);
  });
  document.body.append(backdrop);
  return {
    card,
    body,
    showProblem: (message) => {
      problem.textContent = message;
      problem.hidden = message === "";
    },
    close,
  };
}

/** Focuses the first field of a freshly built dialog. */
export function focusFirstField(dialog: ChartDialog): void {
  focusFirst(dialog.body);
}
