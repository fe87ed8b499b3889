// Runs inside the sealed Python frame, before the frame's own content policy. It accepts one
// message from its parent that carries its token and a port, starts the worker from the code it
// was sent (a blob: module worker, the only kind the frame's policy admits), hands it the
// request, and relays what the worker says to the port. "stop" on the port ends the worker.
// This file is bundled on its own and loaded as a classic script.

import { pythonTexts } from "../messages";

(() => {
  const script = document.currentScript;
  const token = script instanceof HTMLScriptElement ? (script.dataset.token ?? "") : "";
  const parentWindow = window.parent;
  if (token === "" || parentWindow === window) return;
  let accepted = false;

  const start = (port: MessagePort, workerCode: string, request: unknown) => {
    let worker: Worker;
    try {
      const url = URL.createObjectURL(new Blob([workerCode], { type: "text/javascript" }));
      worker = new Worker(url, { type: "module", name: "tavo-python" });
    } catch {
      port.postMessage({ kind: "error", text: pythonTexts.cannotStart });
      return;
    }
    worker.addEventListener("message", (event: MessageEvent) => port.postMessage(event.data));
    worker.addEventListener("messageerror", () =>
      port.postMessage({ kind: "error", text: pythonTexts.unreadable }),
    );
    worker.addEventListener("error", (event: ErrorEvent) => {
      event.preventDefault();
      const message = typeof event.message === "string" ? event.message : "";
      port.postMessage({
        kind: "error",
        text: pythonTexts.stoppedPrefix + (message || pythonTexts.initializationFailed),
      });
    });
    port.addEventListener("message", (event: MessageEvent) => {
      const data: unknown = event.data;
      if (typeof data !== "object" || data === null) return;
      if ((data as { kind?: unknown }).kind !== "stop") return;
      worker.terminate();
      port.postMessage({ kind: "stopped" });
      port.close();
    });
    port.start();
    const { binary, stdlib } = (request as { assets: { binary: unknown; stdlib: unknown } }).assets;
    const transfer = [binary, stdlib].filter(
      (buffer): buffer is ArrayBuffer => buffer instanceof ArrayBuffer,
    );
    worker.postMessage(request, transfer);
  };

  window.addEventListener("message", (event: MessageEvent) => {
    if (accepted || event.source !== parentWindow) return;
    const port = event.ports[0];
    const data: unknown = event.data;
    if (port === undefined || typeof data !== "object" || data === null) return;
    const message = data as { token?: unknown; workerCode?: unknown; request?: unknown };
    if (message.token !== token || typeof message.workerCode !== "string") return;
    if (typeof message.request !== "object" || message.request === null) return;
    const assets = (message.request as { assets?: unknown }).assets;
    if (typeof assets !== "object" || assets === null) return;
    accepted = true;
    start(port, message.workerCode, message.request);
  });
})();
