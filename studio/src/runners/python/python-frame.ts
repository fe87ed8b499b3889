// The sealed frame a Python run lives in: its document is only its content policy and the fixed
// bootstrap script carrying a fresh nonce. The policy admits that script, blob: scripts and
// workers (the interpreter's worker and its modules) and WebAssembly, and no network at all.

import { sealedFrameHtml } from "../sealed-frame";

export function pythonFramePolicy(nonce: string): string {
  return [
    "default-src 'none'",
    `script-src 'nonce-${nonce}' blob: 'wasm-unsafe-eval'`,
    "worker-src blob:",
    "connect-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join("; ");
}

/** The frame's whole document; `bootstrapUrl` is an absolute address of the Studio's assets. */
export function pythonFrameHtml(nonce: string, bootstrapUrl: string): string {
  return sealedFrameHtml({
    nonce,
    policy: pythonFramePolicy(nonce),
    scripts: [{ src: bootstrapUrl, data: { token: nonce } }],
  });
}
