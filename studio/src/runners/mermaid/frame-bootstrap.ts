// Runs inside the sealed Mermaid frame, after the engine script. It answers exactly one render
// request from its parent that carries its token, with the engine locked to a fixed
// configuration the diagram cannot change. This file is bundled on its own and loaded as a
// classic script, so it imports nothing.

interface MermaidEngine {
  initialize(config: Record<string, unknown>): void;
  render(id: string, source: string): Promise<{ svg: string }>;
}

const maxErrorChars = 1600;

const lockedSettings = [
  "secure",
  "securityLevel",
  "startOnLoad",
  "maxTextSize",
  "maxEdges",
  "suppressErrorRendering",
  "htmlLabels",
  "flowchart",
  "theme",
  "themeCSS",
  "fontFamily",
];

function renderConfig(theme: "dark" | "default"): Record<string, unknown> {
  return {
    startOnLoad: false,
    securityLevel: "strict",
    theme,
    fontFamily: "Arial, sans-serif",
    htmlLabels: false,
    flowchart: { htmlLabels: false },
    maxTextSize: 20_000,
    maxEdges: 150,
    suppressErrorRendering: true,
    secure: lockedSettings,
  };
}

(() => {
  const script = document.currentScript;
  const token = script instanceof HTMLScriptElement ? (script.dataset.token ?? "") : "";
  const engine = (globalThis as { mermaid?: MermaidEngine }).mermaid;
  const parentWindow = window.parent;
  if (token === "" || parentWindow === window) return;
  const post = (message: Record<string, unknown>) =>
    parentWindow.postMessage({ token, ...message }, "*");
  if (engine === undefined) {
    post({ type: "error", text: "The diagram engine did not start." });
    return;
  }
  engine.initialize({ startOnLoad: false, securityLevel: "strict" });
  let answered = false;
  window.addEventListener("message", (event: MessageEvent) => {
    if (answered || event.source !== parentWindow) return;
    const data: unknown = event.data;
    if (typeof data !== "object" || data === null) return;
    const request = data as { token?: unknown; source?: unknown; theme?: unknown };
    if (request.token !== token || typeof request.source !== "string") return;
    answered = true;
    const theme = request.theme === "dark" ? "dark" : "default";
    const source = request.source;
    void (async () => {
      try {
        engine.initialize(renderConfig(theme));
        const { svg } = await engine.render(`tavo-${token}`, source);
        post({ type: "result", svg });
      } catch (error) {
        const text = error instanceof Error ? error.message : String(error);
        post({ type: "error", text: text.slice(0, maxErrorChars) });
      }
    })();
  });
  post({ type: "ready" });
})();
