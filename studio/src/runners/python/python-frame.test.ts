import { describe, expect, it } from "vitest";
import { newFrameToken } from "../sealed-frame";
import { pythonFrameHtml } from "./python-frame";

describe("the Python frame's document", () => {
  it("is only its policy and the nonced bootstrap before it", () => {
    const nonce = newFrameToken();
    const html = pythonFrameHtml(nonce, "tavo://localhost/assets/frame-bootstrap.js");
    const body = html
      .replace(/^<!doctype html><html><head>/, "")
      .replace(/<\/head><body><\/body><\/html>$/, "");
    expect(body).toBe(
      `<script nonce="${nonce}" src="tavo://localhost/assets/frame-bootstrap.js" data-token="${nonce}"></script>` +
        `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'nonce-${nonce}' blob: 'wasm-unsafe-eval'; worker-src blob:; connect-src 'none'; base-uri 'none'; form-action 'none'">`,
    );
  });
});
