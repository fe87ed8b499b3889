// A small HTTP server on the loopback address standing in for "the web": it serves a script,
// an image and a page, and records every request so a test can tell refused from unreachable.
import { createServer } from "node:http";

const pixel = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=",
  "base64",
);

const bodies = {
  "/probe.js": ["text/javascript", "window.__foreignScriptRan = true;"],
  "/pixel.png": ["image/png", pixel],
  "/page.html": ["text/html", "<!doctype html><title>elsewhere</title><p>another site</p>"],
};

export async function startLoopbackServer(t) {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    const body = bodies[request.url];
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "content-type": body[0], "access-control-allow-origin": "*" });
    response.end(body[1]);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  t.after(() => new Promise((done) => server.close(done)));
  return { origin: `http://127.0.0.1:${server.address().port}`, requests };
}
