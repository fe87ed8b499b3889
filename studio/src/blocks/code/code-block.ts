// The code block: its language, "Copy code", the code, and for a language whose runtime the
// Studio has, the run control with the result under the block. A language without a runtime
// shows no Run button at all.

import { EditorView } from "@codemirror/view";
import type {
  BlockRenderContext,
  BlockRenderer,
  RenderedBlock,
} from "../../editor/surface/block-kinds";
import { widgetIcon } from "../../editor/widgets/icons";
import { runLanguageOf } from "../../runners/languages";
import { runTitles } from "../../runners/messages";
import { run } from "../../runners/run-client";
import { runtimeFor } from "../../runners/runtime-registry";
import { codeIcon, type CodeIconName } from "./code-icons";
import {
  languageToken,
  languageWarning,
  parseCodeFence,
  serialiseCodeFence,
  withLanguage,
  type CodeFence,
} from "./code-fence";
import { languageLabel, languageMenu } from "./code-languages";
import { drawOutput, type DrawnOutput } from "./code-output";
import { CodeRun, type RunSnapshot } from "./code-run";
import { codeTexts } from "./messages";
import { chartFromResult } from "./result-chart";
import { outputText, sourceWithBlockAfter, tableMarkdown } from "./result-markdown";
import { runRecordAt, storeRunRecord } from "./run-records";
import "./code.css";

function copyToClipboard(text: string): void {
  const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
  void clipboard?.writeText(text).catch(() => undefined);
}

function button(
  label: string,
  className: string,
  icon: Element,
  onClick: () => void,
): HTMLButtonElement {
  const element = document.createElement("button");
  element.type = "button";
  element.className = className;
  element.append(icon, document.createTextNode(label));
  element.addEventListener("mousedown", (event) => event.preventDefault());
  element.addEventListener("click", (event) => {
    event.preventDefault();
    onClick();
  });
  return element;
}

function setButton(element: HTMLButtonElement, label: string, icon: CodeIconName): void {
  element.replaceChildren(codeIcon(icon), document.createTextNode(label));
}

/** The editor a drawn block sits in, once it is in the page. */
function viewOf(dom: HTMLElement): EditorView | null {
  const editor = dom.closest<HTMLElement>(".cm-editor");
  return editor === null ? null : EditorView.findFromDOM(editor);
}

/** Where the drawn block starts in the document now. */
function livePosition(view: EditorView, dom: HTMLElement): number | null {
  try {
    return view.posAtDOM(dom);
  } catch {
    return null;
  }
}

/** The language chooser: every menu entry, the fence's own token selected. */
function languageChooser(
  fence: CodeFence,
  readOnly: boolean,
  choose: (token: string) => void,
): HTMLSelectElement {
  const select = document.createElement("select");
  select.className = "code-block__language";
  select.setAttribute("aria-label", codeTexts.language);
  select.title = codeTexts.language;
  const current = fence.language.toLowerCase();
  const entries = languageMenu(fence.language);
  entries.forEach((entry, index) => {
    const option = document.createElement("option");
    option.value = String(index);
    option.textContent = entry.label;
    option.selected =
      entry.token === fence.language ||
      (current !== "" && (entry.token === current || entry.aliases.includes(current))) ||
      (current === "" && entry.token === "");
    select.append(option);
  });
  select.disabled = readOnly;
  select.addEventListener("change", () => {
    const entry = entries[Number(select.value)];
    if (entry !== undefined) choose(entry.token);
  });
  return select;
}

export function renderCodeBlock(context: BlockRenderContext): RenderedBlock {
  const { block, readOnly } = context;
  const parsed = parseCodeFence(block.source);
  if (!parsed.ok) throw new Error(parsed.error);
  const fence = parsed.fence;
  const token = fence.language;
  const code = fence.body.join("\n");
  const language = runLanguageOf(token);
  const runtime = language === null ? undefined : runtimeFor(language);

  const dom = document.createElement("div");
  dom.className = "code-block";
  dom.dataset.language = token.toLowerCase();

  const bar = document.createElement("div");
  bar.className = "code-block__bar";
  const chooser = languageChooser(fence, readOnly, (chosen) => {
    if (chosen.toLowerCase() === token.toLowerCase()) return;
    context.replaceSource(serialiseCodeFence(withLanguage(fence, chosen)));
  });
  bar.append(
    chooser,
    button(codeTexts.copyCode, "code-block__button", widgetIcon("copy"), () =>
      copyToClipboard(code),
    ),
  );

  const pre = document.createElement("pre");
  pre.className = "code-block__code";
  const codeElement = document.createElement("code");
  codeElement.textContent = code;
  pre.append(codeElement);

  const output = document.createElement("section");
  output.className = "code-output";
  output.setAttribute("aria-live", "polite");
  output.hidden = true;

  dom.append(bar, pre);
  const warning = languageWarning(fence);
  if (warning !== null) {
    const note = document.createElement("p");
    note.className = "code-block__warning";
    note.textContent = warning;
    dom.append(note);
  }
  dom.append(output);

  const controller = new CodeRun((source, signal) => run(token, source, { signal }));
  let drawn: DrawnOutput | null = null;
  let view: EditorView | null = null;
  let gone = false;

  const status = document.createElement("span");
  status.className = "code-block__status";
  status.setAttribute("role", "status");

  let runButton: HTMLButtonElement | null = null;
  if (runtime !== undefined && !readOnly) {
    runButton = button(codeTexts.run, "code-block__button code-block__run", codeIcon("run"), () => {
      if (controller.getSnapshot().phase === "running") controller.stop();
      else controller.start(code);
    });
    runButton.title = language === "sql" ? runTitles.sql : runtime.runTitle;
    runButton.disabled = code.trim() === "";
    bar.append(runButton, status);
  }

  const keep = (snapshot: RunSnapshot) => {
    if (view === null) return;
    const at = livePosition(view, dom);
    if (at === null) return;
    const record =
      snapshot.result === null || snapshot.ranSource === null
        ? null
        : { result: snapshot.result, ranSource: snapshot.ranSource };
    storeRunRecord(view, at, record);
  };

  const draw = (snapshot: RunSnapshot) => {
    const running = snapshot.phase === "running";
    if (runButton !== null) {
      setButton(runButton, running ? codeTexts.stop : codeTexts.run, running ? "stop" : "run");
      runButton.disabled = !running && code.trim() === "";
      runButton.dataset.state = running ? "running" : "idle";
    }
    status.textContent = running ? codeTexts.running : "";
    drawn?.release();
    drawn = null;
    const result = snapshot.result;
    if (result === null) {
      output.hidden = true;
      output.replaceChildren();
      return;
    }
    const stale = snapshot.ranSource !== code;
    output.hidden = false;
    output.dataset.kind = result.kind;
    output.dataset.stale = String(stale);
    const head = document.createElement("div");
    head.className = "code-output__head";
    const name = document.createElement("strong");
    name.className = "code-output__name";
    name.textContent = result.kind === "error" ? codeTexts.error : codeTexts.output;
    head.append(name);
    if (stale) {
      const note = document.createElement("span");
      note.className = "code-output__stale";
      note.textContent = codeTexts.stale;
      head.append(note);
    }
    head.append(
      button(codeTexts.copyOutput, "code-block__button", codeIcon("copyOutput"), () =>
        copyToClipboard(outputText(result)),
      ),
      button(codeTexts.clearOutput, "code-block__button", codeIcon("clear"), () =>
        controller.clear(),
      ),
    );
    if (result.kind === "table" && !readOnly && !stale) {
      head.append(
        button(codeTexts.createTable, "code-block__button", codeIcon("table"), () =>
          insertAfter(tableMarkdown(result.columns, result.rows)),
        ),
      );
      const chart = chartFromResult(result.columns, result.rows);
      if (chart !== null) {
        head.append(
          button(codeTexts.createChart, "code-block__button", codeIcon("chart"), () =>
            insertAfter(chart),
          ),
        );
      }
    }
    drawn = drawOutput(result);
    output.replaceChildren(head, drawn.dom);
  };

  const insertAfter = (text: string) => {
    const at = view === null ? null : livePosition(view, dom);
    const end = (at ?? block.from) + block.source.length;
    const following = context.documentText().slice(end, end + 2);
    context.replaceSource(sourceWithBlockAfter(block.source, text, following));
  };

  controller.subscribe((snapshot) => {
    draw(snapshot);
    if (snapshot.phase !== "running") keep(snapshot);
  });

  // The block is drawn before it is in the page; once it is, it finds its editor and the result
  // its earlier drawing left there.
  queueMicrotask(() => {
    if (gone) return;
    view = viewOf(dom);
    if (view === null) return;
    const at = livePosition(view, dom);
    const record = at === null ? null : runRecordAt(view.state, at);
    if (record !== null && controller.getSnapshot().phase === "idle") {
      draw({ phase: "settled", result: record.result, ranSource: record.ranSource });
      controller.restore(record.result, record.ranSource);
    }
  });

  return {
    dom,
    destroy: () => {
      gone = true;
      controller.abandon();
      drawn?.release();
    },
  };
}

export const codeBlockRenderer: BlockRenderer = {
  kind: "code",
  title: (block) => {
    const token = languageToken(block.info);
    return token === "" ? codeTexts.title : languageLabel(token);
  },
  render: renderCodeBlock,
};
