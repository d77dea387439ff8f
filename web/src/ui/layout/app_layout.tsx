import { App, Flex, Layout, Switch, Tooltip, Typography } from 'antd';
import { MoonOutlined, SunOutlined } from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { useDispatch } from '../../state/hooks';
import type { ThemeMode } from './theme';
import { StateCard } from './state_card';
import { StorageDiagnostics } from './storage_diagnostics';
import './layout.css';

interface AppLayoutProps {
  /** The theme shown, resolved from the `ui` slice. */
  theme: ThemeMode;
}

export function AppLayout({ theme }: AppLayoutProps) {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const dark = theme === 'dark';

  const setTheme = (mode: ThemeMode) => {
    dispatch({ type: 'ui/setTheme', payload: mode }).catch((error: unknown) => {
      void message.error(errorText(error));
    });
  };

  return (
    <Layout className="app-layout" data-testid="app-ready">
      <Layout.Header className="app-topbar">
        <Typography.Title level={4} className="app-title">
          Vorlent
        </Typography.Title>
        <Tooltip title={dark ? 'Switch to light theme' : 'Switch to dark theme'}>
          <Switch
            aria-label="Dark theme"
            data-testid="theme-toggle"
            checked={dark}
            onChange={(checked) => setTheme(checked ? 'dark' : 'light')}
            checkedChildren={<MoonOutlined />}
            unCheckedChildren={<SunOutlined />}
          />
        </Tooltip>
      </Layout.Header>
      <Layout.Content className="app-content">
        <Flex className="app-cards" wrap gap={24} align="flex-start">
          <StateCard />
          <StorageDiagnostics />
        </Flex>
      </Layout.Content>
    </Layout>
  );
}
