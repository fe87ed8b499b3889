import { createRoot } from "react-dom/client";
import { App } from "./shell/app";
import { rootElementMessage } from "./shell/messages";

const container = document.getElementById("root");
if (container === null) {
  throw new Error(rootElementMessage);
}
createRoot(container).render(<App />);
