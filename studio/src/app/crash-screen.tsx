// The one place a drawing failure is caught. Below the top of the Studio nothing else catches:
// a half-drawn window could hide what the writer needs to know, so the whole window gives way
// to this screen, which says what is safe and offers a reload.

import { Component, type ErrorInfo, type ReactNode } from "react";
import { builtInVersion, crashScreen } from "../shell/messages";

export interface CrashScreenProps {
  readonly onReload: () => void;
  readonly onQuit: () => void;
  readonly version?: string;
}

export function CrashScreen({ onReload, onQuit, version = builtInVersion }: CrashScreenProps) {
  return (
    <main className="crash-screen" role="alert" aria-labelledby="crash-title">
      <div className="crash-screen__card">
        <h1 id="crash-title">{crashScreen.title}</h1>
        <p>{crashScreen.safe}</p>
        <p>{crashScreen.unsaved}</p>
        <div className="crash-screen__actions">
          <button type="button" className="button button--primary" onClick={onReload} autoFocus>
            {crashScreen.reload}
          </button>
          <button type="button" className="button" onClick={onQuit}>
            {crashScreen.quit}
          </button>
        </div>
        <p className="crash-screen__version">{crashScreen.version(version)}</p>
      </div>
    </main>
  );
}

interface BoundaryProps extends CrashScreenProps {
  readonly children: ReactNode;
}

export class DrawingFailureBoundary extends Component<BoundaryProps, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(_error: Error, _info: ErrorInfo): void {
    // There is no log to write to; the screen itself is the report.
  }

  override render(): ReactNode {
    if (this.state.failed) {
      return (
        <CrashScreen
          onReload={this.props.onReload}
          onQuit={this.props.onQuit}
          version={this.props.version}
        />
      );
    }
    return this.props.children;
  }
}
