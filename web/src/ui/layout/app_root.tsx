import { useEffect, useState } from 'react';
import { App, ConfigProvider } from 'antd';
import { AppLayout } from './app_layout';
import { installCloseHandshake } from './close_handshake';
import { applyDocumentTheme, themeConfigFor, type ThemeMode } from './theme';

/** The application once the host has answered: theme, close handshake and the layout. */
export function AppRoot() {
  // View-local for now; the theme moves into the `ui` slice with the store.
  const [theme, setTheme] = useState<ThemeMode>('light');

  useEffect(() => applyDocumentTheme(theme), [theme]);
  useEffect(() => installCloseHandshake(), []);

  return (
    <ConfigProvider theme={themeConfigFor(theme)}>
      <App>
        <AppLayout theme={theme} onThemeChange={setTheme} />
      </App>
    </ConfigProvider>
  );
}
