// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import { mermaidFramePolicy } from "./mermaid/mermaid-renderer";
import { addSealedFrame, listenToFrame, newFrameToken, sealedFrameHtml } from "./sealed-frame";

describe("a sealed frame", () => {
  it("puts its nonced scripts before its own policy, with attributes escaped", () => {
    const token = newFrameToken();
    expect(token).toMatch(/^[0-9a-f]{32}$/);
    const html = sealedFrameHtml({
      nonce: token,
      policy: mermaidFramePolicy(token),
      scripts: [
        { src: "tavo://localhost/assets/engine.js" },
        { src: 'tavo://localhost/assets/boot.js?"><script>', data: { token } },
      ],
    });
    const meta = html.indexOf("<meta");
    const scripts = [...html.matchAll(/<script nonce="([0-9a-f]{32})" src="/g)];
    expect(scripts).toHaveLength(2);
    expect(scripts.every((match) => match[1] === token && match.index! < meta)).toBe(true);
    expect(html).toContain(`data-token="${token}"`);
    expect(html).toContain("boot.js?&quot;&gt;&lt;script&gt;");
    expect(html.match(/<script/g)).toHaveLength(2);
    expect(html.slice(meta)).toContain(
      `script-src 'nonce-${token}'; style-src 'unsafe-inline'; img-src 'none'; font-src 'none'; connect-src 'none'; frame-src 'none'; worker-src 'none'; form-action 'none'; base-uri 'none'`,
    );
  });

  it("is script-only, hidden, unfocusable and off screen", () => {
    const frame = addSealedFrame({ html: "<p></p>", width: 1000, height: 800 });
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts");
    expect(frame.getAttribute("aria-hidden")).toBe("true");
    expect(frame.getAttribute("tabindex")).toBe("-1");
    expect(frame.hasAttribute("inert")).toBe(true);
    expect(frame.style.pointerEvents).toBe("none");
    expect(parseInt(frame.style.left, 10)).toBeLessThan(-1000);
    frame.remove();
  });

  it("hears only its own window carrying its token", () => {
    const frame = addSealedFrame({ html: "", width: 10, height: 10 });
    const heard: unknown[] = [];
    const stop = listenToFrame(frame, "t1", (data) => heard.push(data.type));
    const post = (source: MessageEventSource | null, data: unknown) =>
      window.dispatchEvent(new MessageEvent("message", { source, data, origin: "null" }));
    post(window, { token: "t1", type: "from the page" });
    post(frame.contentWindow, { token: "t2", type: "wrong token" });
    post(frame.contentWindow, "t1");
    post(frame.contentWindow, { token: "t1", type: "ready" });
    stop();
    post(frame.contentWindow, { token: "t1", type: "after stopping" });
    expect(heard).toEqual(["ready"]);
    frame.remove();
  });
});
