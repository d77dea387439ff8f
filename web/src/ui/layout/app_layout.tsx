import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { App, Button, Flex, Layout, Switch, Tooltip, Typography } from 'antd';
import { MenuFoldOutlined, MenuUnfoldOutlined, MoonOutlined, SearchOutlined, SunOutlined } from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { MirrorProvider, useAppSelector, useDispatch, useMirror } from '../../state/hooks';
import { trackIntents } from '../common/intent_tracker';
import type { ThemeMode } from './theme';
import { SIDEBAR_DEFAULT, SIDEBAR_MIN } from './sidebar_size';
import { firstPanel, selectionRepairs } from './root_rules';
import { SendProvider } from '../editor/send_context';
import { isMacPlatform } from '../common/format';
import { SearchPalette } from '../palette/search_palette';
import { Onboarding } from '../onboarding/onboarding';
import './layout.css';

// The workspace carries the code viewer and the editor's tables: rendered after the frame is up,
// but fetched from the start, side by side with the state, so no load waits on another.
const sidebarModule = import('./sidebar');
const workspaceModule = import('../editor/request_workspace');
const Sidebar = lazy(() => sidebarModule.then((m) => ({ default: m.Sidebar })));
const RequestWorkspace = lazy(() => workspaceModule.then((m) => ({ default: m.RequestWorkspace })));

interface AppLayoutProps {
  /** The theme shown, resolved from the `ui` slice. */
  theme: ThemeMode;
}

/** The rules the root applies once the state is back from the host, as intents to it. */
function useRestoreRules() {
  const dispatch = useDispatch();
  const mirror = useMirror();
  const environments = useAppSelector((s) => s.environment.environments.length);
  const panelChosen = useRef(false);
  const defaultEnvironmentChecked = useRef(false);

  // Only a start without environments gets the default one: a user who deletes the last
  // environment later is left with none.
  useEffect(() => {
    if (defaultEnvironmentChecked.current) return;
    defaultEnvironmentChecked.current = true;
    if (environments === 0) {
      console.info('Created a default environment for a new user');
      void dispatch({ type: 'environment/initializeDefaultEnvironment' }).catch(() => undefined);
    }
  }, [dispatch, environments]);

  useEffect(() => {
    if (panelChosen.current) return;
    panelChosen.current = true;
    const state = mirror.getState();
    const stored = state.ui?.activeSidebarPanel ?? 'collections';
    const next = firstPanel(stored, state.collection?.collections.length ?? 0, state.history?.entries.length ?? 0);
    if (next !== stored) void dispatch({ type: 'ui/setActiveSidebarPanel', payload: next }).catch(() => undefined);
    if (state.ui != null && !state.ui.sidebarCollapsed && !state.ui.sidebarWidth) {
      void dispatch({ type: 'ui/setSidebarWidth', payload: SIDEBAR_DEFAULT }).catch(() => undefined);
    }
  }, [dispatch, mirror]);
}

/**
 * Keeps the collection selection pointing at something that exists. A component of its own,
 * rendering nothing: it reads the whole collection slice, and a change there (an import of
 * thousands of requests) must not re-render the frame and everything in it.
 */
function SelectionRepairs() {
  const dispatch = useDispatch();
  const collection = useAppSelector((s) => s.collection);
  useEffect(() => {
    for (const action of selectionRepairs(collection)) void dispatch(action).catch(() => undefined);
  }, [dispatch, collection]);
  return null;
}

export function AppLayout({ theme }: AppLayoutProps) {
  const mirror = useMirror();
  const tracked = useMemo(() => trackIntents(mirror), [mirror]);
  return (
    <MirrorProvider mirror={tracked}>
      <Frame theme={theme} />
    </MirrorProvider>
  );
}

function Frame({ theme }: AppLayoutProps) {
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const dark = theme === 'dark';
  const collapsed = useAppSelector((s) => s.ui.sidebarCollapsed);
  const sidebarWidth = useAppSelector((s) => s.ui.sidebarWidth);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const mac = isMacPlatform();
  const closePalette = useCallback(() => setPaletteOpen(false), []);
  useRestoreRules();

  const fail = useCallback((error: unknown) => void message.error(errorText(error)), [message]);

  const setTheme = (mode: ThemeMode) => {
    dispatch({ type: 'ui/setTheme', payload: mode }).catch(fail);
  };

  const newRequest = useCallback(() => {
    dispatch({ type: 'request/resetRequest' })
      .then(() => void message.success('New request created'))
      .catch(fail);
  }, [dispatch, fail, message]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && event.key === 'n') {
        event.preventDefault();
        newRequest();
      } else if ((mac ? event.metaKey : event.ctrlKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        setPaletteOpen((open) => !open);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [mac, newRequest]);

  const offset = collapsed ? SIDEBAR_MIN : sidebarWidth || SIDEBAR_DEFAULT;

  return (
    <SendProvider>
      <SelectionRepairs />
      <Layout className="app-layout" data-testid="app-ready">
        <Suspense fallback={<nav className="app-sidebar" style={{ width: offset }} />}>
          <Sidebar onNewRequest={newRequest} />
        </Suspense>
        <Layout className="app-main" style={{ marginLeft: offset }}>
          <Layout.Header className="app-topbar">
            <Flex align="center" gap={8}>
              <Tooltip title={collapsed ? 'Expand sidebar' : 'Collapse sidebar'}>
                <Button
                  type="text"
                  aria-label={collapsed ? 'Expand sidebar' : 'Collapse sidebar'}
                  icon={collapsed ? <MenuUnfoldOutlined /> : <MenuFoldOutlined />}
                  onClick={() => void dispatch({ type: 'ui/toggleSidebar' }).catch(fail)}
                  data-testid="sidebar-toggle"
                />
              </Tooltip>
              <Typography.Title level={4} className="app-title">
                Vorlent
              </Typography.Title>
            </Flex>
            <Flex align="center" gap={12}>
              <Tooltip title={`Search (${mac ? '⌘+K' : 'Ctrl+K'})`}>
                <Button icon={<SearchOutlined />} onClick={() => setPaletteOpen(true)} className="search-button">
                  Search... <span className="kbd-hint">{mac ? '⌘K' : 'Ctrl+K'}</span>
                </Button>
              </Tooltip>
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
            </Flex>
          </Layout.Header>
          <Layout.Content className="app-content">
            <div className="workspace-card">
              <Suspense fallback={<div className="response-empty">Loading...</div>}>
                <RequestWorkspace dark={dark} />
              </Suspense>
            </div>
          </Layout.Content>
        </Layout>
        <SearchPalette open={paletteOpen} onClose={closePalette} />
        <Onboarding />
      </Layout>
    </SendProvider>
  );
}
