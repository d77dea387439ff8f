import { lazy, Suspense, useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { Alert, App, Badge, Button, Checkbox, Flex, List, Modal, Space, Tooltip, Typography } from 'antd';
import {
  ApiOutlined,
  AppstoreOutlined,
  DeleteOutlined,
  EnvironmentOutlined,
  ExportOutlined,
  FolderOutlined,
  HistoryOutlined,
  ImportOutlined,
  PlusOutlined,
  QuestionCircleOutlined,
  SettingOutlined,
  StarOutlined,
  ThunderboltFilled,
  ToolOutlined,
} from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { deleteCollections, deleteEnvironments } from '../../bridge/commands';
import { useAppSelector, useDispatch } from '../../state/hooks';
import type { SidebarPanel } from '../../state/types';
import { ErrorBoundary } from '../startup/error_boundary';
import { FavoritesList } from '../editor/favorites_list';
import { isMacPlatform } from '../common/format';
import { CollectionsPanel } from '../collections/collections_panel';
import { CreateCollectionDialog } from '../collections/create_collection_dialog';
import { showOutcome, succeeded } from '../common/flow_outcome';
import { EnvironmentsPanel } from '../environments/environments_panel';
import { CreateEnvironmentDialog } from '../environments/create_environment_dialog';
import { ImportDialog } from '../exchange/import_dialog';
import { ExportDialog } from '../exchange/export_dialog';
import { ApiExplorer } from '../explorer/api_explorer';
import { WorkspaceStatusIndicator } from '../workspace/workspace_status';
import { WorkspaceManager } from '../workspace/workspace_manager';
import { rememberRecent, type RecentItem } from './recent_items';
import { SIDEBAR_DEFAULT, SIDEBAR_MAX, SIDEBAR_MIN, clampSidebarWidth } from './sidebar_size';
import { useSearchTextHolder } from '../common/search_text';
import { SidebarSearchBox, WithSearchText } from './sidebar_search';
import { HelpDialog, pageTourStarter } from '../help/help_dialog';
import { SettingsDialog } from '../settings/settings_dialog';
import { EditorFontSize } from '../settings/editor_font_size';


// The history panel carries the date range picker, the biggest piece of the sidebar's script;
// the sidebar opens on collections, so it is fetched once the window is up.
const loadHistoryPanel = () => import('../history/history_panel');
const HistoryPanel = lazy(() => loadHistoryPanel().then((m) => ({ default: m.HistoryPanel })));
const HISTORY_PREFETCH_DELAY_MS = 300;

type Dialog = 'settings' | 'help' | 'import' | 'export' | 'addCollection' | 'addEnvironment' | null;

const PANEL_TITLES: Record<SidebarPanel, string> = {
  collections: 'Collections',
  environments: 'Environments',
  history: 'History',
  favorites: 'Favorites',
  openapi: 'OpenAPI',
};

interface SidebarProps {
  onNewRequest(): void;
}

export function Sidebar({ onNewRequest }: SidebarProps) {
  const ui = useAppSelector((s) => s.ui);
  const collections = useAppSelector((s) => s.collection.collections);
  const environments = useAppSelector((s) => s.environment.environments);
  const dispatch = useDispatch();
  const { message, modal } = App.useApp();
  const search = useSearchTextHolder();

  useEffect(() => {
    const timer = setTimeout(() => void loadHistoryPanel().catch(() => undefined), HISTORY_PREFETCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);
  const [manage, setManage] = useState(false);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [dialog, setDialog] = useState<Dialog>(null);
  const [welcomeClosed, setWelcomeClosed] = useState(false);
  // Filled by the create and import dialogs (see `rememberRecent`); kept for this session only.
  const [recentItems, setRecentItems] = useState<RecentItem[]>([]);
  const [dragWidth, setDragWidth] = useState<number | null>(null);
  const frame = useRef(0);
  const collapsed = ui.sidebarCollapsed;
  const panel = ui.activeSidebarPanel;
  const width = collapsed ? SIDEBAR_MIN : (dragWidth ?? (ui.sidebarWidth || SIDEBAR_DEFAULT));
  const fail = (error: unknown) => void message.error(errorText(error));
  const mac = isMacPlatform();

  const choose = (next: SidebarPanel) => {
    setManage(false);
    setSelected(new Set());
    const intents: Array<Promise<void>> = [];
    if (next !== 'openapi') intents.push(dispatch({ type: 'openapi/selectOperation', payload: null }));
    intents.push(dispatch({ type: 'ui/setActiveSidebarPanel', payload: next }));
    if (collapsed) intents.push(dispatch({ type: 'ui/toggleSidebar' }));
    Promise.all(intents).catch(fail);
  };

  useEffect(() => {
    const open = () => choose('environments');
    window.addEventListener('vorlent:open-environments-panel', open);
    return () => window.removeEventListener('vorlent:open-environments-panel', open);
  });

  useEffect(() => {
    const open = () => setDialog('addCollection');
    window.addEventListener('addCollection', open);
    return () => window.removeEventListener('addCollection', open);
  }, []);

  const startResize = (event: React.PointerEvent) => {
    event.preventDefault();
    document.body.classList.add('sidebar-resizing');
    const move = (e: PointerEvent) => {
      const next = clampSidebarWidth(e.clientX);
      setDragWidth(next);
      cancelAnimationFrame(frame.current);
      frame.current = requestAnimationFrame(() => void dispatch({ type: 'ui/setSidebarWidth', payload: next }).catch(fail));
    };
    const up = () => {
      document.body.classList.remove('sidebar-resizing');
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      setDragWidth(null);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const keyResize = (event: React.KeyboardEvent) => {
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    const delta = (event.key === 'ArrowLeft' ? -1 : 1) * (event.shiftKey ? 50 : 10);
    void dispatch({ type: 'ui/setSidebarWidth', payload: clampSidebarWidth(width + delta) }).catch(fail);
  };

  const tabs: Array<{ key: SidebarPanel | 'import' | 'export'; title: string; icon: ReactNode; count?: number; rail: boolean }> = [
    { key: 'collections', title: 'Collections', icon: <FolderOutlined />, count: collections.length, rail: true },
    { key: 'environments', title: 'Environments', icon: <EnvironmentOutlined />, count: environments.length, rail: true },
    { key: 'history', title: 'History', icon: <HistoryOutlined />, rail: true },
    { key: 'import', title: 'Import', icon: <ImportOutlined />, rail: true },
    { key: 'export', title: 'Export', icon: <ExportOutlined />, rail: true },
    { key: 'favorites', title: 'Favorites', icon: <StarOutlined />, rail: true },
    { key: 'openapi', title: 'OpenAPI', icon: <ApiOutlined />, rail: false },
  ];

  const tabButtons = (rail: boolean) =>
    tabs
      .filter((t) => !rail || t.rail)
      .map((t) => (
        <Tooltip key={t.key} title={t.title} placement={rail ? 'right' : 'top'}>
          <Badge count={t.count ?? 0} size="small" offset={[-4, 4]}>
            <Button
              shape="circle"
              aria-label={t.title}
              aria-pressed={t.key === panel}
              type={t.key === panel ? 'primary' : 'default'}
              icon={t.icon}
              onClick={() => {
                if (t.key === 'import' || t.key === 'export') setDialog(t.key);
                else choose(t.key);
              }}
            />
          </Badge>
        </Tooltip>
      ));

  const select = useCallback(
    (id: string, on: boolean) =>
      setSelected((set) => {
        const next = new Set(set);
        if (on) next.add(id);
        else next.delete(id);
        return next;
      }),
    [],
  );

  const listOf = panel === 'collections' ? collections : panel === 'environments' ? environments : null;
  const word = panel === 'collections' ? 'collection' : 'environment';

  const deleteSelected = () => {
    const n = selected.size;
    const noun = `${n} ${word}${n > 1 ? 's' : ''}`;
    if (panel === 'environments') {
      modal.confirm({
        title: `Delete ${noun}`,
        content: `Are you sure you want to delete ${noun}? This action cannot be undone.`,
        okText: 'Delete',
        okButtonProps: { danger: true },
        cancelText: 'Cancel',
        onOk: () =>
          deleteEnvironments([...selected])
            .then((outcome) => {
              showOutcome(message, outcome);
              if (!succeeded(outcome)) return;
              setManage(false);
              setSelected(new Set());
            })
            .catch(fail),
      });
      return;
    }
    Modal.confirm({
      title: `Delete ${noun}`,
      content: `Are you sure you want to delete ${noun}? This action cannot be undone.`,
      okText: 'Delete',
      okButtonProps: { danger: true },
      cancelText: 'Cancel',
      onOk: () => {
        if (panel === 'collections') {
          return deleteCollections([...selected])
            .then((outcome) => {
              void message.open({ type: outcome.level, content: outcome.message });
              setManage(false);
              setSelected(new Set());
            })
            .catch(fail);
        }
        return dispatch({
          type: 'environment/deleteEnvironmentsByIds',
          payload: [...selected],
        })
          .then(() => {
            void message.success(`${noun} deleted`);
            setManage(false);
            setSelected(new Set());
          })
          .catch(fail);
      },
    });
  };

  const dialogs = (
    <>
      <EditorFontSize />
      <SettingsDialog open={dialog === 'settings'} onClose={() => setDialog(null)} />
      <HelpDialog open={dialog === 'help'} onClose={() => setDialog(null)} onStartTour={pageTourStarter()} />
      <ImportDialog open={dialog === 'import'} onClose={() => setDialog(null)} />
      <ExportDialog open={dialog === 'export'} onClose={() => setDialog(null)} />
      <CreateCollectionDialog
        open={dialog === 'addCollection'}
        onClose={() => setDialog(null)}
        onCreated={(id, name) => setRecentItems((items) => rememberRecent(items, { id, name, type: 'collection', date: Date.now() }))}
      />
      <CreateEnvironmentDialog open={dialog === 'addEnvironment'} onClose={() => setDialog(null)} />
      <WorkspaceManager />
    </>
  );

  if (collapsed) {
    return (
      <nav className="app-sidebar app-sidebar-collapsed" style={{ width }} aria-label="Sidebar" data-testid="sidebar">
        <Tooltip title="About Vorlent" placement="right">
          <Button type="text" aria-label="About Vorlent" className="sidebar-logo" icon={<ThunderboltFilled style={{ fontSize: 24 }} />} onClick={() => setDialog('settings')} />
        </Tooltip>
        <Flex vertical gap={10} align="center" className="rail-tabs">
          {tabButtons(true)}
        </Flex>
        <Flex vertical gap={8} align="center" className="rail-bottom">
          <WorkspaceStatusIndicator compact />
          <Tooltip title="Settings" placement="right">
            <Button type="text" aria-label="Settings" icon={<SettingOutlined />} onClick={() => setDialog('settings')} />
          </Tooltip>
          <Tooltip title="Help" placement="right">
            <Button type="text" aria-label="Help" icon={<QuestionCircleOutlined />} onClick={() => setDialog('help')} />
          </Tooltip>
        </Flex>
        {dialogs}
      </nav>
    );
  }

  const addButton =
    panel === 'collections' ? (
      <Tooltip title="Add Collection">
        <Button size="small" type="text" aria-label="Add Collection" icon={<PlusOutlined />} onClick={() => setDialog('addCollection')} />
      </Tooltip>
    ) : panel === 'environments' ? (
      <Tooltip title="Add Environment">
        <Button size="small" type="text" aria-label="Add Environment" icon={<PlusOutlined />} onClick={() => setDialog('addEnvironment')} />
      </Tooltip>
    ) : null;

  const showWelcome = collections.length === 0 && environments.length === 0 && panel === 'collections';

  return (
    <nav className={`app-sidebar ${dragWidth != null ? 'is-dragging' : ''}`} style={{ width }} aria-label="Sidebar" data-testid="sidebar">
      <Flex align="center" justify="space-between" className="sidebar-header">
        <Tooltip title="About Vorlent">
          <Button type="text" className="sidebar-brand" onClick={() => setDialog('settings')} icon={<ThunderboltFilled style={{ fontSize: 20 }} />}>
            Vorlent
          </Button>
        </Tooltip>
        <Space size={0}>
          {addButton}
          <Tooltip title="Settings">
            <Button size="small" type="text" aria-label="Settings" icon={<SettingOutlined />} onClick={() => setDialog('settings')} />
          </Tooltip>
          <Tooltip title="Help">
            <Button size="small" type="text" aria-label="Help" icon={<QuestionCircleOutlined />} onClick={() => setDialog('help')} />
          </Tooltip>
        </Space>
      </Flex>
      <div className="sidebar-section">
        <SidebarSearchBox holder={search} placeholder={`Search ${PANEL_TITLES[panel].toLowerCase()}...`} />
        <Button block type="primary" icon={<PlusOutlined />} style={{ marginTop: 8 }} onClick={onNewRequest} data-testid="new-request">
          New Request
        </Button>
        <Typography.Text type="secondary" className="sidebar-hint">
          or press {mac ? '⌘N' : 'Ctrl+N'}
        </Typography.Text>
      </div>
      <Flex gap={8} wrap justify="center" className="sidebar-tabs" role="toolbar" aria-label="Panels">
        {tabButtons(false)}
      </Flex>
      <Flex align="center" justify="space-between" className="sidebar-panel-title">
        <Typography.Title level={5} style={{ margin: 0 }}>
          {PANEL_TITLES[panel]}
        </Typography.Title>
        <Space size={0}>
          {listOf != null && listOf.length > 0 && (
            <Tooltip title={manage ? 'Exit Manage Mode' : 'Manage'}>
              <Button
                size="small"
                type={manage ? 'primary' : 'text'}
                aria-label={manage ? 'Exit Manage Mode' : 'Manage'}
                icon={<ToolOutlined />}
                onClick={() => {
                  setManage((m) => !m);
                  setSelected(new Set());
                }}
              />
            </Tooltip>
          )}
          {addButton}
        </Space>
      </Flex>
      {manage && listOf != null && (
        <Flex align="center" justify="space-between" className="sidebar-manage">
          <Checkbox
            checked={selected.size > 0 && selected.size === listOf.length}
            indeterminate={selected.size > 0 && selected.size < listOf.length}
            onChange={(e) => setSelected(e.target.checked ? new Set(listOf.map((x) => x.id)) : new Set())}
          >
            Select All
          </Checkbox>
          <Typography.Text type="secondary">{selected.size} selected</Typography.Text>
          <Button size="small" danger icon={<DeleteOutlined />} disabled={selected.size === 0} onClick={deleteSelected}>
            Delete
          </Button>
        </Flex>
      )}
      <div className="sidebar-body">
        {panel === 'history' && (
          <ErrorBoundary fallback={<Typography.Text type="danger">Failed to load history</Typography.Text>}>
            <Suspense fallback={null}>
              <WithSearchText holder={search}>{(text) => <HistoryPanel search={text} />}</WithSearchText>
            </Suspense>
          </ErrorBoundary>
        )}
        {panel === 'favorites' && (
          <ErrorBoundary fallback={<Typography.Text type="danger">Failed to load favorites</Typography.Text>}>
            <FavoritesList onLoaded={() => choose('collections')} />
          </ErrorBoundary>
        )}
        {panel === 'collections' && (
          <ErrorBoundary fallback={<Typography.Text type="danger">Failed to load collections</Typography.Text>}>
            <WithSearchText holder={search}>
              {(text) => <CollectionsPanel search={text} manage={manage} selected={selected} onSelect={select} />}
            </WithSearchText>
          </ErrorBoundary>
        )}
        {panel === 'environments' && (
          <ErrorBoundary fallback={<Typography.Text type="danger">Failed to load environments</Typography.Text>}>
            <WithSearchText holder={search}>
              {(text) => <EnvironmentsPanel search={text} manage={manage} selected={selected} onSelect={select} />}
            </WithSearchText>
          </ErrorBoundary>
        )}
        {panel === 'openapi' && (
          <ErrorBoundary fallback={<Typography.Text type="danger">Failed to load OpenAPI explorer</Typography.Text>}>
            <ApiExplorer search={search} />
          </ErrorBoundary>
        )}
        {showWelcome && !welcomeClosed && (
          <WithSearchText holder={search}>
            {(text) =>
              text === '' && (
                <div className="sidebar-welcome">
                  <Alert
                    type="info"
                    closable
                    onClose={() => setWelcomeClosed(true)}
                    message="Welcome to Vorlent"
                    description="Get started by creating a collection or importing existing API definitions."
                  />
                  {recentItems.length > 0 && (
                    <List
                      size="small"
                      header={<Typography.Text strong>Recent Items</Typography.Text>}
                      dataSource={recentItems}
                      renderItem={(item) => (
                        <List.Item>
                          <Space size={6}>
                            {item.type === 'collection' ? <AppstoreOutlined /> : <EnvironmentOutlined />}
                            <Typography.Text>{item.name}</Typography.Text>
                            <Typography.Text type="secondary">{item.type}</Typography.Text>
                            <Typography.Text type="secondary">{new Date(item.date).toLocaleDateString()}</Typography.Text>
                          </Space>
                        </List.Item>
                      )}
                    />
                  )}
                  <Flex vertical gap={8} style={{ marginTop: 12 }}>
                    <Button block icon={<AppstoreOutlined />} onClick={() => setDialog('addCollection')}>
                      Create New Collection
                    </Button>
                    <Button block icon={<ImportOutlined />} onClick={() => setDialog('import')}>
                      Import Collection
                    </Button>
                    <Button block icon={<EnvironmentOutlined />} onClick={() => setDialog('addEnvironment')}>
                      Create Environment
                    </Button>
                  </Flex>
                </div>
              )
            }
          </WithSearchText>
        )}
      </div>
      <div className="sidebar-footer">
        <WorkspaceStatusIndicator compact={false} />
      </div>
      <div
        className="sidebar-resize-handle"
        role="separator"
        aria-orientation="vertical"
        aria-label="Resize sidebar"
        aria-valuenow={width}
        aria-valuemin={SIDEBAR_MIN}
        aria-valuemax={SIDEBAR_MAX}
        tabIndex={0}
        onPointerDown={startResize}
        onKeyDown={keyResize}
        data-testid="sidebar-resize"
      />
      {dialogs}
    </nav>
  );
}
