import type { ReactElement } from 'react';
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';

/**
 * Shows uncaught errors as a red banner across the top of the page. The event is left to
 * run on, so the browser still reports it in the console.
 */
export function installGlobalErrorBanner(win: Window = window): () => void {
  const onError = (event: ErrorEvent) => {
    console.error('Global error caught:', {
      message: event.message,
      source: event.filename,
      line: event.lineno,
      column: event.colno,
      error: event.error as unknown,
    });
    const doc = win.document;
    if (doc.body == null) return;
    const banner = doc.createElement('div');
    banner.setAttribute('role', 'alert');
    banner.dataset.testid = 'global-error-banner';
    Object.assign(banner.style, {
      position: 'fixed',
      top: '0',
      left: '0',
      right: '0',
      background: '#d32f2f',
      color: '#ffffff',
      padding: '10px',
      zIndex: '10000',
      fontFamily: 'sans-serif',
    });
    // textContent, never markup: the message may carry text from anywhere.
    banner.textContent = `Error: ${event.message}`;
    doc.body.appendChild(banner);
  };
  win.addEventListener('error', onError);
  return () => win.removeEventListener('error', onError);
}

function messageOf(error: unknown): string {
  if (error instanceof Error && error.message !== '') return error.message;
  return String(error);
}

/** The last resort when React cannot render at all: a panel built from plain DOM nodes. */
export function renderInitFailurePanel(container: HTMLElement, error: unknown): void {
  const doc = container.ownerDocument;
  container.replaceChildren();

  const panel = doc.createElement('div');
  panel.setAttribute('role', 'alert');
  Object.assign(panel.style, {
    padding: '20px',
    fontFamily: 'sans-serif',
    textAlign: 'center',
    maxWidth: '640px',
    margin: '10vh auto 0',
  });

  const heading = doc.createElement('h1');
  heading.textContent = 'Failed to initialize Vorlent';
  heading.style.color = '#d32f2f';

  const detail = doc.createElement('p');
  detail.textContent = messageOf(error);

  const hint = doc.createElement('p');
  hint.textContent = 'Please check the console for more details.';

  const reload = doc.createElement('button');
  reload.type = 'button';
  reload.textContent = 'Reload Page';
  Object.assign(reload.style, { padding: '8px 16px', cursor: 'pointer' });
  reload.addEventListener('click', () => doc.defaultView?.location.reload());

  panel.append(heading, detail, hint, reload);
  container.appendChild(panel);
}

export interface RenderStep {
  /** Runs before this step renders; a throw here counts as the step failing. */
  prepare?: () => void;
  element: () => ReactElement;
}

export function clearLocalStorage(): void {
  try {
    window.localStorage.clear();
  } catch (error) {
    console.error('Failed to clear localStorage:', error);
  }
}

/**
 * Renders the first step that does not throw straight away, each on a fresh root. When
 * every step fails, the hand-built failure panel takes the container.
 */
export function renderWithFallbacks(container: HTMLElement, steps: readonly RenderStep[]): Root | null {
  let lastError: unknown = new Error('Nothing to render');
  for (const [index, step] of steps.entries()) {
    let root: Root | null = null;
    try {
      step.prepare?.();
      root = createRoot(container);
      const created = root;
      // Synchronous, so a failure surfaces here instead of after start-up has moved on.
      flushSync(() => created.render(step.element()));
      return created;
    } catch (error) {
      lastError = error;
      const last = index === steps.length - 1;
      console.error(last ? 'Failed to render App:' : `Render attempt ${index + 1} failed:`, error);
      try {
        root?.unmount();
      } catch {
        // the root is already torn down
      }
    }
  }
  renderInitFailurePanel(container, lastError);
  return null;
}
