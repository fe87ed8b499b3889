// The window's own buttons at the end of the top strip.

import { Icon } from "../shell/icons";
import { windowButtonTexts } from "../shell/messages";
import { useServices } from "../shell/providers";

export function WindowButtons() {
  const { window: win } = useServices();
  if (!win.available) return null;
  return (
    <div className="window-buttons">
      <button
        type="button"
        className="window-button"
        aria-label={windowButtonTexts.minimize}
        title={windowButtonTexts.minimize}
        onClick={() => void win.run((w) => w.minimize())}
      >
        <Icon name="minimize" />
      </button>
      <button
        type="button"
        className="window-button"
        aria-label={windowButtonTexts.toggle}
        title={windowButtonTexts.toggle}
        onClick={() => void win.run((w) => w.toggleMaximize())}
      >
        <Icon name="toggleSize" />
      </button>
      <button
        type="button"
        className="window-button window-button--close"
        aria-label={windowButtonTexts.close}
        title={windowButtonTexts.close}
        onClick={() => void win.run((w) => w.close())}
      >
        <Icon name="close" />
      </button>
    </div>
  );
}
