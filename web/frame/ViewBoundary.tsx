import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  /** Says in the log which view failed. */
  name: string;
  children: ReactNode;
}

/**
 * Keeps a fault in one dialog or panel inside it: the view is replaced by a
 * short message and the rest of the page keeps working. A new view (another
 * dialog, another agent) gets a fresh boundary through its key.
 */
export class ViewBoundary extends Component<Props, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`NIRAL: the view "${this.props.name}" failed and was closed`, error, info.componentStack);
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <p className="view-failed" role="alert">
        No se pudo mostrar esta vista. El resto de la página sigue funcionando.
      </p>
    );
  }
}
