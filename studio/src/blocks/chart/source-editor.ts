// "Edit JSON source": the block's JSON in a plain text area. Applying refuses a block that
// changed while the source was open and JSON in which any chart breaks a rule.

import { applySourceDraft } from "./chart-edit";
import type { ChartBlockAccess } from "./chart-editor";
import { openChartDialog, type ChartDialog } from "./chart-dialog";
import { splitChartFence } from "./chart-source";
import { textArea } from "./form-fields";
import { chartTexts } from "./messages";

export function openSourceEditor(block: ChartBlockAccess, opener: HTMLElement | null): ChartDialog {
  const base = block.currentSource() ?? "";
  let draft = splitChartFence(base)?.body ?? "";
  const dialog = openChartDialog({
    title: chartTexts.editJsonSource,
    applyLabel: chartTexts.applyChanges,
    cancelLabel: chartTexts.cancel,
    opener,
    onApply: () => {
      const result = applySourceDraft(block.currentSource(), base, draft);
      if (!result.ok) return dialog.showProblem(result.message);
      block.replaceSource(result.source);
      dialog.close();
    },
  });
  dialog.card.classList.add("chart-dialog--source");
  const area = textArea(chartTexts.jsonTitle, draft, 18, (value) => {
    draft = value;
  });
  area.input.classList.add("chart-source__text");
  dialog.body.append(area.field);
  area.input.focus();
  return dialog;
}
