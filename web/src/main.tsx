import { StrictMode } from 'react';
import { captureSessionToken } from './bridge/session_token';
import { AppRoot } from './ui/layout/app_root';
import { ErrorBoundary } from './ui/startup/error_boundary';
import {
  clearLocalStorage,
  installGlobalErrorBanner,
  renderInitFailurePanel,
  renderWithFallbacks,
} from './ui/startup/page_start';
import { StartupGate } from './ui/startup/startup_gate';
import { appMirror } from './state/mirror';
import './global.css';

installGlobalErrorBanner();

let container: HTMLElement | null = null;
try {
  // Before anything can log the address: the token must not linger in the address bar.
  captureSessionToken();
  container = document.getElementById('root');
  if (container == null) throw new Error('The page has no #root element');
  document.getElementById('pre-render-message')?.remove();
  // The state is on its way while the page renders and the start-up gate probes the host.
  appMirror.preload();

  // The store provider joins the first two steps once the state mirror exists.
  renderWithFallbacks(container, [
    {
      element: () => (
        <StrictMode>
          <ErrorBoundary>
            <StartupGate>
              <AppRoot />
            </StartupGate>
          </ErrorBoundary>
        </StrictMode>
      ),
    },
    {
      prepare: clearLocalStorage,
      element: () => (
        <ErrorBoundary>
          <AppRoot />
        </ErrorBoundary>
      ),
    },
    {
      element: () => (
        <ErrorBoundary>
          <AppRoot />
        </ErrorBoundary>
      ),
    },
  ]);
} catch (error) {
  console.error('Critical initialization error:', error);
  renderInitFailurePanel(container ?? document.body, error);
}
