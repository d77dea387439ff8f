import { useCallback, useEffect, useState } from 'react';
import { App, Badge, Button, Dropdown, Modal, Space, Tooltip, Typography, type MenuProps } from 'antd';
import { CheckCircleOutlined, FolderOpenOutlined, SyncOutlined, WarningOutlined } from '@ant-design/icons';
import {
  openFolder,
  saveWorkspace,
  setWorkspaceAutosave,
  syncWorkspace,
  unlinkWorkspace,
  workspaceFocus,
  workspaceStatus,
  type WorkspaceOutcome,
  type WorkspaceStatus,
} from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import { folderName, syncTimeText } from './sync_time';
import './workspace.css';

/**
 * The link's status as the host reports it. The slice alone does not say whether edits are
 * waiting (the change tracker is not mirrored), so the status is asked again whenever the
 * collections, environments or the link change.
 */
function useWorkspaceStatus(): [WorkspaceStatus | null, (next: WorkspaceStatus) => void] {
  const sync = useAppSelector((s) => s.workspaceSync);
  const collections = useAppSelector((s) => s.collection.collections);
  const environments = useAppSelector((s) => s.environment.environments);
  const [status, setStatus] = useState<WorkspaceStatus | null>(null);
  useEffect(() => {
    let current = true;
    workspaceStatus()
      .then((next) => current && setStatus(next))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [sync, collections, environments]);
  return [status, setStatus];
}

/** Reads the linked folder again when the window comes back into focus and the folder changed. */
function useFocusSync(linked: boolean) {
  useEffect(() => {
    if (!linked) return;
    const focused = () => void workspaceFocus().catch(() => undefined);
    window.addEventListener('focus', focused);
    return () => window.removeEventListener('focus', focused);
  }, [linked]);
}

type Shown = 'unsaved' | 'missing' | null;

/** The workspace status in the sidebar footer: a row, or a round button in the collapsed rail. */
export function WorkspaceStatusIndicator({ compact }: { compact: boolean }) {
  const { message } = App.useApp();
  const dispatch = useDispatch();
  const [status, setStatus] = useWorkspaceStatus();
  const [shown, setShown] = useState<Shown>(null);
  const [missingPath, setMissingPath] = useState('');
  const [now, setNow] = useState(() => Date.now());
  const linked = status?.linked === true && status.path != null;
  useFocusSync(linked);

  const openManager = useCallback(
    () => void dispatch({ type: 'workspaceIntent/openModal' }).catch((e) => void message.error(errorText(e))),
    [dispatch, message],
  );

  const settle = (outcome: WorkspaceOutcome) => {
    setStatus(outcome.status);
    return outcome;
  };
  const fail = (fallback: string) => (error: unknown) => void message.error(errorText(error) || fallback);

  const unlink = (saveFirst: boolean) =>
    unlinkWorkspace(saveFirst)
      .then(settle)
      .then((o) => void (o.success ? message.success(o.message) : message.error(o.message || 'Failed to unlink')))
      .catch(fail('Failed to unlink'));

  const actions: Record<string, () => void> = {
    manager: openManager,
    sync: () =>
      void syncWorkspace()
        .then(settle)
        .then((o) => {
          if (o.success) void message.success(o.message);
          else if (o.code === 'FOLDER_NOT_FOUND') {
            setMissingPath(status?.path ?? '');
            setShown('missing');
          } else void message.error(o.message || 'Sync failed');
        })
        .catch(fail('Sync failed')),
    save: () =>
      void saveWorkspace()
        .then(settle)
        .then((o) => void (o.success ? message.success(o.message) : message.error(o.message)))
        .catch(fail('Save failed')),
    open: () => void openFolder(status?.path ?? '').catch(() => void message.error('Failed to open folder')),
    autosave: () =>
      void setWorkspaceAutosave(!(status?.autosaveEnabled ?? true))
        .then(settle)
        .then((o) => void message.success(o.message))
        .catch(fail('Failed to change autosave')),
    unlink: () => {
      if (status?.hasUnsavedChanges) setShown('unsaved');
      else void unlink(false);
    },
  };

  const name = linked ? folderName(status.path ?? '') : '';
  const syncing = status?.isSyncing === true || status?.syncStatus === 'syncing';
  const unsaved = status?.hasUnsavedChanges === true;
  const lastSync = syncTimeText(status?.lastSyncTime ?? null, now);

  const items: MenuProps['items'] = linked
    ? [
        {
          key: 'header',
          disabled: true,
          label: (
            <Space direction="vertical" size={0}>
              <Typography.Text type="secondary">Linked Workspace</Typography.Text>
              <Typography.Text strong>{name}</Typography.Text>
              <Typography.Text type="secondary">{`Last synced: ${lastSync}`}</Typography.Text>
            </Space>
          ),
        },
        { type: 'divider' },
        { key: 'sync', label: 'Sync from Folder', disabled: syncing },
        { key: 'save', label: unsaved ? 'Save Changes' : 'Save (no changes)', disabled: !unsaved || syncing },
        { key: 'open', label: 'Open Folder in Finder' },
        { type: 'divider' },
        { key: 'autosave', label: status.autosaveEnabled ? 'Disable Autosave' : 'Enable Autosave' },
        { type: 'divider' },
        { key: 'unlink', label: 'Unlink Workspace', danger: true },
      ]
    : [
        { key: 'manager', label: 'Open Workspace Manager' },
        { key: 'note', disabled: true, label: 'Open, save, or create projects with Git-friendly folder structures.' },
      ];

  const icon = !linked ? (
    <CheckCircleOutlined />
  ) : syncing ? (
    <SyncOutlined spin />
  ) : status.syncStatus === 'error' ? (
    <WarningOutlined />
  ) : unsaved ? (
    <Badge dot offset={[-2, 2]}>
      <FolderOpenOutlined />
    </Badge>
  ) : (
    <CheckCircleOutlined />
  );

  const tooltip = linked ? (
    <div>
      <div>{name}</div>
      <div>{`Last sync: ${lastSync}`}</div>
      <div>{unsaved ? 'Unsaved changes' : 'All changes saved'}</div>
    </div>
  ) : (
    'Data saved locally'
  );

  const trigger = compact ? (
    <Tooltip title={tooltip} placement="right">
      <Button shape="circle" aria-label="Workspace status" icon={icon} data-testid="workspace-status" />
    </Tooltip>
  ) : (
    <Button type="text" block className="workspace-status-row" aria-label="Workspace status" data-testid="workspace-status">
      <Space size={6}>
        {icon}
        <Typography.Text ellipsis style={{ maxWidth: 180 }}>
          {linked ? (syncing ? 'Syncing...' : name) : 'Saved locally'}
        </Typography.Text>
        {linked && unsaved && !syncing && <Typography.Text type="secondary">(unsaved)</Typography.Text>}
      </Space>
    </Button>
  );

  // Both dialogs start their footers alike: leave things as they are, or unlink without saving.
  const cancelOrUnlink = (unlinkLabel: string) => [
    <Button key="cancel" onClick={() => setShown(null)}>
      Cancel
    </Button>,
    <Button
      key="unlink"
      danger
      onClick={() => {
        setShown(null);
        void unlink(false);
      }}
    >
      {unlinkLabel}
    </Button>,
  ];

  return (
    <>
      <Dropdown
        trigger={['click']}
        placement={compact ? 'topRight' : 'topLeft'}
        onOpenChange={(open) => open && setNow(Date.now())}
        menu={{ items, onClick: ({ key }) => actions[key]?.() }}
      >
        {trigger}
      </Dropdown>
      <Modal
        open={shown === 'unsaved'}
        title="Unsaved Changes"
        onCancel={() => setShown(null)}
        footer={[
          ...cancelOrUnlink('Discard & Unlink'),
          <Button
            key="save"
            type="primary"
            onClick={() => {
              setShown(null);
              void saveWorkspace()
                .then(settle)
                .then((o) => {
                  if (o.success) return unlink(false);
                  void message.error(`Failed to save: ${(o.errors ?? [o.message]).join(', ')}`);
                })
                .catch(fail('Failed to save'));
            }}
          >
            Save & Unlink
          </Button>,
        ]}
      >
        You have unsaved changes. What would you like to do?
      </Modal>
      <Modal
        open={shown === 'missing'}
        title="Workspace Folder Not Found"
        onCancel={() => setShown(null)}
        footer={[
          ...cancelOrUnlink('Unlink'),
          <Button
            key="relink"
            type="primary"
            onClick={() => {
              setShown(null);
              void unlink(false).then(openManager);
            }}
          >
            Link to New Folder
          </Button>,
        ]}
      >
        <Typography.Paragraph>The linked workspace folder no longer exists.</Typography.Paragraph>
        <Typography.Paragraph>It may have been moved, renamed, or deleted.</Typography.Paragraph>
        <Typography.Text type="secondary">
          Previous path: <Typography.Text code>{missingPath}</Typography.Text>
        </Typography.Text>
      </Modal>
    </>
  );
}
