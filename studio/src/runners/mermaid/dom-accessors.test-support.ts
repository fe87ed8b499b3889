// happy-dom defines nodeName, nodeType and ownerDocument on the subclasses rather than on
// Node.prototype as browsers do; DOMPurify reads them from Node.prototype, so there they must
// answer for the subclass, as they do in the web view.

const shimmed = ["nodeName", "nodeType", "ownerDocument"] as const;

export function alignNodeAccessors(): void {
  for (const name of shimmed) {
    const own = Object.getOwnPropertyDescriptor(Node.prototype, name);
    Object.defineProperty(Node.prototype, name, {
      configurable: true,
      get(this: Node) {
        for (
          let proto = Object.getPrototypeOf(this);
          proto !== null && proto !== Node.prototype;
          proto = Object.getPrototypeOf(proto)
        ) {
          const found = Object.getOwnPropertyDescriptor(proto, name);
          if (found?.get !== undefined) return found.get.call(this);
        }
        return own?.get?.call(this);
      },
    });
  }
}
