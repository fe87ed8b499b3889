// A tab's view once its workspace has made the model behind it, and "Opening…" until then.

import type { ComponentType } from "react";
import type { ReadableStore } from "../shell/observable";
import { useStore } from "../shell/use-store";

/** A workspace: its snapshot changes whenever a model appears or goes. */
export interface TabModelSource<M> extends ReadableStore<number> {
  model(resourceId: string): M | undefined;
}

export function TabModelView<M>({
  models,
  resourceId,
  title,
  openingText,
  View,
}: {
  models: TabModelSource<M>;
  resourceId: string;
  title: string;
  openingText: string;
  View: ComponentType<{ model: M; title: string }>;
}) {
  useStore(models);
  const model = models.model(resourceId);
  if (model === undefined) return <p role="status">{openingText}</p>;
  return <View model={model} title={title} />;
}
