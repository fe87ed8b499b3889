// Small labelled form controls for the chart editors, built as plain DOM like the rest of the
// block widgets.

let fieldCount = 0;

function labelled(label: string, control: HTMLElement, className = "chart-field"): HTMLElement {
  fieldCount += 1;
  control.id = `chart-field-${fieldCount}`;
  const wrapper = document.createElement("label");
  wrapper.className = className;
  wrapper.htmlFor = control.id;
  const text = document.createElement("span");
  text.className = "chart-field__label";
  text.textContent = label;
  wrapper.append(text, control);
  return wrapper;
}

export function textField(
  label: string,
  value: string,
  onInput: (text: string) => void,
): { field: HTMLElement; input: HTMLInputElement } {
  const input = document.createElement("input");
  input.type = "text";
  input.value = value;
  input.spellcheck = false;
  input.addEventListener("input", () => onInput(input.value));
  return { field: labelled(label, input), input };
}

export function textArea(
  label: string,
  value: string,
  rows: number,
  onInput: (text: string) => void,
): { field: HTMLElement; input: HTMLTextAreaElement } {
  const input = document.createElement("textarea");
  input.value = value;
  input.rows = rows;
  input.spellcheck = false;
  input.addEventListener("input", () => onInput(input.value));
  return { field: labelled(label, input, "chart-field chart-field--wide"), input };
}

export function choiceField(
  label: string,
  choices: readonly { value: string; label: string }[],
  value: string,
  onChange: (value: string) => void,
): { field: HTMLElement; input: HTMLSelectElement } {
  const input = document.createElement("select");
  for (const choice of choices) {
    const option = document.createElement("option");
    option.value = choice.value;
    option.textContent = choice.label;
    input.append(option);
  }
  input.value = value;
  input.addEventListener("change", () => onChange(input.value));
  return { field: labelled(label, input), input };
}

export function checkField(
  label: string,
  checked: boolean,
  onChange: (checked: boolean) => void,
): { field: HTMLElement; input: HTMLInputElement } {
  const input = document.createElement("input");
  input.type = "checkbox";
  input.checked = checked;
  input.addEventListener("change", () => onChange(input.checked));
  return { field: labelled(label, input, "chart-field chart-field--check"), input };
}

export function group(legend: string, ...children: HTMLElement[]): HTMLFieldSetElement {
  const fieldset = document.createElement("fieldset");
  fieldset.className = "chart-group";
  const title = document.createElement("legend");
  title.textContent = legend;
  fieldset.append(title, ...children);
  return fieldset;
}

export function actionButton(label: string, onClick: () => void): HTMLButtonElement {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "chart-dialog__button";
  button.textContent = label;
  button.addEventListener("click", onClick);
  return button;
}
