// Renders one Mermaid diagram in a sealed frame of its own and gives back sanitised SVG. The
// engine and the bootstrap are the Studio's own assets; they are checked once and shared, and a
// failed check is forgotten so the next request tries again.

import engineAsset from "mermaid/dist/mermaid.min.js?url";
import bootstrapAsset from "./frame-bootstrap.ts?worker&url";
import { mermaidTexts } from "../messages";
import { errorResult, type RunResult } from "../run-result";
import {
  absoluteAssetUrl,
  addSealedFrame,
  listenToFrame,
  newFrameToken,
  sealedFrameHtml,
} from "../sealed-frame";
import { clampMermaidTimeout, mermaidRefusal } from "./mermaid-request";
import { sanitiseSvg } from "./sanitise-svg";

export interface MermaidOptions {
  readonly signal: AbortSignal;
  readonly timeoutMs?: number;
  readonly theme?: "dark" | "default";
}

interface MermaidAssets {
  readonly engine: string;
  readonly bootstrap: string;
}

let shared: Promise<MermaidAssets> | null = null;

async function checkAsset(url: string): Promise<string> {
  const absolute = absoluteAssetUrl(url);
  const response = await fetch(absolute, { credentials: "omit", redirect: "error" });
  if (!response.ok) throw new Error(mermaidTexts.loadFailed);
  await response.arrayBuffer();
  return absolute;
}

function loadAssets(): Promise<MermaidAssets> {
  shared ??= Promise.all([checkAsset(engineAsset), checkAsset(bootstrapAsset)]).then(
    ([engine, bootstrap]) => ({ engine, bootstrap }),
    (error: unknown) => {
      shared = null;
      throw error;
    },
  );
  return shared;
}

export function mermaidFramePolicy(token: string): string {
  return [
    "default-src 'none'",
    `script-src 'nonce-${token}'`,
    "style-src 'unsafe-inline'",
    "img-src 'none'",
    "font-src 'none'",
    "connect-src 'none'",
    "frame-src 'none'",
    "worker-src 'none'",
    "form-action 'none'",
    "base-uri 'none'",
  ].join("; ");
}

function renderInFrame(
  assets: MermaidAssets,
  source: string,
  options: MermaidOptions,
): Promise<RunResult> {
  const token = newFrameToken();
  const html = sealedFrameHtml({
    nonce: token,
    policy: mermaidFramePolicy(token),
    scripts: [{ src: assets.engine }, { src: assets.bootstrap, data: { token } }],
  });
  return new Promise<RunResult>((resolve) => {
    let settled = false;
    const frame = addSealedFrame({ html, width: 1000, height: 800 });
    const settle = (result: RunResult) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      stopListening();
      options.signal.removeEventListener("abort", onAbort);
      frame.remove();
      resolve(result);
    };
    const onAbort = () => settle(errorResult(mermaidTexts.stopped));
    const timer = setTimeout(
      () => settle(errorResult(mermaidTexts.tookTooLong)),
      clampMermaidTimeout(options.timeoutMs),
    );
    const stopListening = listenToFrame(frame, token, (message) => {
      if (message.type === "ready") {
        frame.contentWindow?.postMessage({ token, source, theme: options.theme ?? "default" }, "*");
      } else if (message.type === "result" && typeof message.svg === "string") {
        const clean = sanitiseSvg(message.svg);
        settle(clean.ok ? { kind: "svg", svg: clean.svg } : errorResult(clean.error));
      } else if (message.type === "error" && typeof message.text === "string") {
        settle(errorResult(message.text.slice(0, 1600)));
      }
    });
    options.signal.addEventListener("abort", onAbort);
  });
}

/** Renders a diagram; never throws. */
export async function renderMermaid(source: string, options: MermaidOptions): Promise<RunResult> {
  const refusal = mermaidRefusal(source, options.signal);
  if (refusal !== null) return errorResult(refusal);
  let assets: MermaidAssets;
  try {
    assets = await loadAssets();
  } catch {
    return errorResult(mermaidTexts.loadFailed);
  }
  if (options.signal.aborted) return errorResult(mermaidTexts.stopped);
  try {
    return await renderInFrame(assets, source, options);
  } catch {
    return errorResult(mermaidTexts.notDisplayed);
  }
}
