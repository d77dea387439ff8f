import { useEffect, useRef, useState } from 'react';
import { App, Button, ConfigProvider } from 'antd';
import { useAppSelector, useMirror, useMirrorStatus } from '../../state/hooks';
import { AppLayout } from './app_layout';
import { installCloseHandshake } from './close_handshake';
import { HostNotifications } from './host_notifications';
import { hasStaticStyles, loadStaticStyles } from './static_styles';
import { applyDocumentTheme, themeConfigFor, useThemeMode } from './theme';
import '../startup/startup.css';

/** The application once the host has answered: the state mirror, theme, close handshake and layout. */
export function AppRoot() {
  const mirror = useMirror();
  const status = useMirrorStatus();

  useEffect(() => mirror.connect(), [mirror]);
  useEffect(() => installCloseHandshake(), []);

  if (status.phase === 'ready') return <ThemedApp />;

  if (status.phase === 'failed') {
    return (
      <div className="startup-screen" role="alert">
        <div className="startup-failed">
          <h2 className="startup-failed-title">Unable to load the application state</h2>
          <p>{status.error}</p>
          <Button type="primary" onClick={() => void mirror.loadSnapshot().catch(() => undefined)} autoFocus>
            Retry
          </Button>
        </div>
      </div>
    );
  }

  // Until the state arrives nothing knows the user's theme: this screen follows the system's.
  return <LoadingScreen />;
}

function LoadingScreen() {
  return (
    <div className="startup-screen startup-loading" role="status" aria-live="polite">
      Loading...
    </div>
  );
}

function ThemedApp() {
  const mode = useThemeMode(useAppSelector((state) => state.ui.theme));
  const firstMode = useRef(mode);
  const [stylesReady, setStylesReady] = useState(!hasStaticStyles);

  useEffect(() => applyDocumentTheme(mode), [mode]);
  useEffect(() => {
    void loadStaticStyles(firstMode.current).then(() => setStylesReady(true));
  }, []);

  if (!stylesReady) return <LoadingScreen />;
  return (
    <ConfigProvider theme={themeConfigFor(mode)}>
      <App>
        <HostNotifications />
        <AppLayout theme={mode} />
      </App>
    </ConfigProvider>
  );
}
