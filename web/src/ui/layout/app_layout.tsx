import { Layout, Switch, Tooltip, Typography } from 'antd';
import { MoonOutlined, SunOutlined } from '@ant-design/icons';
import type { ThemeMode } from './theme';
import { StorageDiagnostics } from './storage_diagnostics';
import './layout.css';

interface AppLayoutProps {
  theme: ThemeMode;
  onThemeChange: (mode: ThemeMode) => void;
}

export function AppLayout({ theme, onThemeChange }: AppLayoutProps) {
  const dark = theme === 'dark';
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
            onChange={(checked) => onThemeChange(checked ? 'dark' : 'light')}
            checkedChildren={<MoonOutlined />}
            unCheckedChildren={<SunOutlined />}
          />
        </Tooltip>
      </Layout.Header>
      <Layout.Content className="app-content">
        <StorageDiagnostics />
      </Layout.Content>
    </Layout>
  );
}
