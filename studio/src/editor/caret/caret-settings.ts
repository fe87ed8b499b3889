// The writer's caret preferences as every open editor follows them. The editors are built by
// the document sessions, which know nothing of the appearance; the frame around a shown editor
// publishes the resolved appearance here and each editor's caret reads and follows it.

export interface CaretSettings {
  /** The effective blink: the preference, and no reduced motion from the writer or the system. */
  readonly blink: boolean;
  readonly typewriterScroll: boolean;
}

type Listener = () => void;

function initialSettings(): CaretSettings {
  // Until the frame publishes, the appearance already written on the page decides the motion.
  const reduced =
    typeof document !== "undefined" &&
    document.documentElement.getAttribute("data-motion") === "reduced";
  return { blink: !reduced, typewriterScroll: false };
}

class CaretSettingsStore {
  private value: CaretSettings = initialSettings();
  private readonly listeners = new Set<Listener>();

  get(): CaretSettings {
    return this.value;
  }

  set(next: CaretSettings): void {
    if (next.blink === this.value.blink && next.typewriterScroll === this.value.typewriterScroll)
      return;
    this.value = next;
    for (const listener of [...this.listeners]) listener();
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }
}

export const caretSettings = new CaretSettingsStore();
