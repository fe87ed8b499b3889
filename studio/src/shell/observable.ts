// The shape every domain store shares with React's useSyncExternalStore: an immutable snapshot
// that changes identity only when something changed, and a subscription.

export type Listener = () => void;

export interface ReadableStore<T> {
  getSnapshot(): T;
  subscribe(listener: Listener): () => void;
}

export class Observable<T> implements ReadableStore<T> {
  private listeners = new Set<Listener>();

  constructor(private value: T) {}

  getSnapshot = (): T => this.value;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  protected set(value: T): void {
    if (Object.is(value, this.value)) return;
    this.value = value;
    for (const listener of [...this.listeners]) listener();
  }
}
