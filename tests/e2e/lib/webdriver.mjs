// A minimal W3C WebDriver client over fetch: just the commands the end-to-end tests use.

export class WebDriverError extends Error {
  constructor(status, body) {
    const value = body && typeof body === "object" ? body.value : undefined;
    const error = value && typeof value === "object" ? value.error : undefined;
    const message = value && typeof value === "object" ? value.message : JSON.stringify(body);
    super(`WebDriver ${status} ${error ?? ""}: ${message}`);
    this.status = status;
    this.error = error;
  }
}

// Every command is bounded, so a program that never answers fails the test instead of hanging
// the run; starting a session (which launches the program) gets the longest allowance.
const commandLimitMs = 120000;

async function request(method, url, body) {
  const response = await fetch(url, {
    method,
    signal: AbortSignal.timeout(commandLimitMs),
    headers: body === undefined ? {} : { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed;
  try {
    parsed = text === "" ? {} : JSON.parse(text);
  } catch {
    parsed = { value: { error: "invalid response", message: text } };
  }
  if (!response.ok) throw new WebDriverError(response.status, parsed);
  return parsed.value;
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities) {
    const value = await request("POST", `${base}/session`, {
      capabilities: { alwaysMatch: capabilities },
    });
    return new Session(base, value.sessionId);
  }

  command(method, path, body) {
    return request(method, `${this.base}/session/${this.id}${path}`, body);
  }

  /** Runs a function body in the current browsing context; its return value comes back. */
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  /** Runs an async function body: `arguments[arguments.length - 1]` is the callback. */
  executeAsync(script, args = []) {
    return this.command("POST", "/execute/async", { script, args });
  }

  title() {
    return this.command("GET", "/title");
  }

  url() {
    return this.command("GET", "/url");
  }

  navigate(url) {
    return this.command("POST", "/url", { url });
  }

  windowRect() {
    return this.command("GET", "/window/rect");
  }

  setWindowRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }

  findElement(css) {
    return this.command("POST", "/element", { using: "css selector", value: css });
  }

  switchToFrame(element) {
    return this.command("POST", "/frame", { id: element });
  }

  switchToParentFrame() {
    return this.command("POST", "/frame/parent", {});
  }

  async screenshot() {
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }

  setTimeouts(timeouts) {
    return this.command("POST", "/timeouts", timeouts);
  }

  delete() {
    return request("DELETE", `${this.base}/session/${this.id}`);
  }
}
