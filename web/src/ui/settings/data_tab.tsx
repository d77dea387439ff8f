import { useState } from 'react';
import { Alert, App, Button, Col, Flex, List, Popconfirm, Row, Statistic, Typography } from 'antd';
import { DisconnectOutlined, FolderOpenOutlined, HistoryOutlined } from '@ant-design/icons';
import { restoreSessionBackup, unlinkWorkspace } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector } from '../../state/hooks';
import { useSettingsDispatch } from './appearance_tab';
import { useDataOverview } from './use_data_overview';

export function DataTab({ onClose }: { onClose: () => void }) {
  const { message } = App.useApp();
  const { overview } = useDataOverview();
  const linkedPath = useAppSelector((state) => state.workspaceSync.linkedWorkspace?.path ?? null);
  const send = useSettingsDispatch();
  const [unlinking, setUnlinking] = useState(false);
  const counts = overview?.counts;

  const unlink = async () => {
    setUnlinking(true);
    try {
      // Unlinking from here leaves the folder as it is: nothing is saved into it first.
      const outcome = await unlinkWorkspace(false);
      if (outcome.success) void message.success('Unlinked from workspace');
      else void message.error(outcome.message || 'Failed to unlink');
    } catch (failure) {
      void message.error(errorText(failure) || 'Failed to unlink');
    } finally {
      setUnlinking(false);
    }
  };

  return (
    <Flex vertical gap={16}>
      <div>
        <Typography.Title level={5}>Current Data</Typography.Title>
        <Row gutter={16}>
          <Col span={8}>
            <Statistic title="Collections" value={counts?.collections ?? '…'} />
          </Col>
          <Col span={8}>
            <Statistic title="Requests" value={counts?.requests ?? '…'} />
          </Col>
          <Col span={8}>
            <Statistic title="Environments" value={counts?.environments ?? '…'} />
          </Col>
        </Row>
      </div>
      <Flex vertical gap={8}>
        <Typography.Title level={5} style={{ margin: 0 }}>
          Workspace Sync
        </Typography.Title>
        <Typography.Text type="secondary">
          Link to a folder to automatically sync your collections and environments. Changes are saved to disk and can be
          version controlled with Git.
        </Typography.Text>
        {linkedPath !== null ? (
          <Flex vertical gap={8} align="start">
            <Typography.Text strong>Linked to workspace</Typography.Text>
            <Typography.Text code data-testid="linked-path">
              {linkedPath}
            </Typography.Text>
            <Typography.Text type="secondary">
              Use the workspace indicator in the sidebar to sync, save, and toggle auto-save.
            </Typography.Text>
            <Button danger icon={<DisconnectOutlined />} loading={unlinking} onClick={() => void unlink()}>
              Unlink Workspace
            </Button>
          </Flex>
        ) : (
          <Flex vertical gap={8} align="start">
            <Typography.Text>
              No workspace linked. Use the Workspace Manager to open a project, save your work, or start fresh.
            </Typography.Text>
            <Button
              type="primary"
              icon={<FolderOpenOutlined />}
              onClick={() => {
                send({ type: 'workspaceIntent/openModal' });
                onClose();
              }}
            >
              Open Workspace Manager
            </Button>
          </Flex>
        )}
      </Flex>
      <SessionBackups />
      <Alert
        type="info"
        showIcon
        message="Import & Export"
        description="Use the Import and Export buttons in the sidebar to import from Postman, Insomnia, or a Vorlent folder, or to export your data."
      />
    </Flex>
  );
}

interface BackupLine {
  id: string;
  reason: string;
  createdAt: number;
}

function backupLine(backup: Record<string, unknown>): BackupLine | null {
  const { id, reason, createdAt } = backup;
  if (typeof id !== 'string') return null;
  return { id, reason: typeof reason === 'string' ? reason : '', createdAt: typeof createdAt === 'number' ? createdAt : 0 };
}

/** What a fresh start from the Workspace Manager kept aside, each one restorable. */
function SessionBackups() {
  const { message } = App.useApp();
  const backups = useAppSelector((state) => state.workspaceIntent.sessionBackups);
  const [restoring, setRestoring] = useState<string | null>(null);
  const lines = backups.map(backupLine).filter((line): line is BackupLine => line != null);
  if (lines.length === 0) return null;

  const restore = async (id: string) => {
    setRestoring(id);
    try {
      const outcome = await restoreSessionBackup(id);
      if (outcome.success) void message.success(outcome.message);
      else void message.error(outcome.message);
    } catch (failure) {
      void message.error(errorText(failure) || 'Failed to restore the session backup');
    } finally {
      setRestoring(null);
    }
  };

  return (
    <Flex vertical gap={8}>
      <Typography.Title level={5} style={{ margin: 0 }}>
        Session Backups
      </Typography.Title>
      <Typography.Text type="secondary">
        Starting fresh keeps the collections and environments you had. Restore one to bring them back.
      </Typography.Text>
      <List
        size="small"
        bordered
        dataSource={lines}
        renderItem={(line) => (
          <List.Item
            data-testid="session-backup"
            actions={[
              <Popconfirm
                key="restore"
                title="Restore this session backup?"
                description="Your current collections and environments are replaced by the backup's."
                okText="Restore"
                onConfirm={() => void restore(line.id)}
              >
                <Button size="small" icon={<HistoryOutlined />} loading={restoring === line.id}>
                  Restore
                </Button>
              </Popconfirm>,
            ]}
          >
            <List.Item.Meta title={line.reason || 'Session backup'} description={line.createdAt > 0 ? new Date(line.createdAt).toLocaleString() : undefined} />
          </List.Item>
        )}
      />
    </Flex>
  );
}
