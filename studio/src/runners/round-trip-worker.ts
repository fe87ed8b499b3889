// The smallest sandbox round trip: a module worker that answers one message with that message.
// Runs are measured against it, so the measurement shows what a runtime adds to a bare worker.

const scope = self as unknown as {
  addEventListener(type: "message", listener: (event: MessageEvent) => void): void;
  postMessage(message: unknown): void;
};

scope.addEventListener("message", (event) => scope.postMessage(event.data));
