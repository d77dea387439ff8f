import { useRef, useState } from 'react';
import { Alert, App, Button, Divider, Flex, Progress, Select, Space, Switch, Tooltip, Typography } from 'antd';
import { ClearOutlined, CloudDownloadOutlined, CloudUploadOutlined, DeleteOutlined } from '@ant-design/icons';
import { checkBackup, clearData, dataBackup, restoreBackup } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector } from '../../state/hooks';
import { readFileText } from '../exchange/read_file';
import { saveExportedFile } from '../exchange/save_exported';
import { useSettingsDispatch } from './appearance_tab';
import { cacheFigures, cachedCountText, formatBytes, MB } from './settings_values';
import { useDataOverview } from './use_data_overview';

const BODY_CHOICES = [5, 10, 20, 50];
const SIZE_CHOICES_MB = [5, 10, 25, 50];
// Notices that name a file stay long enough to read the path.
const PATH_NOTICE_SECONDS = 10;

interface LimitChoiceProps {
  label: string;
  tooltip: string;
  value: number;
  options: Array<{ value: number; label: string }>;
  onChange: (value: number) => void;
}

function LimitChoice({ label, tooltip, value, options, onChange }: LimitChoiceProps) {
  return (
    <Space>
      <Tooltip title={tooltip}>
        <Typography.Text>{label}:</Typography.Text>
      </Tooltip>
      <Select aria-label={label} style={{ width: 100 }} value={value} options={options} onChange={onChange} />
    </Space>
  );
}

function ResponseCacheSection() {
  const cache = useAppSelector((state) => state.responseBodyCache);
  const send = useSettingsDispatch();
  const figures = cacheFigures(cache.currentCacheBytes, cache.maxCacheBytes);
  const count = cache.cacheOrder.length;
  const clear = () => send({ type: 'responseBodyCache/clearCache' });
  const limitText = figures.limitMb.toFixed(0);

  return (
    <Flex vertical gap={10}>
      <div>
        <Typography.Title level={5} style={{ margin: 0 }}>
          Response Cache (Memory Only)
        </Typography.Title>
        <Typography.Text type="secondary">
          Response bodies are cached in memory for the Compare feature. Cache is cleared on app restart.
        </Typography.Text>
      </div>
      {figures.level !== 'normal' && (
        <Alert
          type={figures.level === 'full' ? 'warning' : 'info'}
          showIcon
          message={figures.level === 'full' ? 'Response cache is full' : 'Response cache is almost full'}
          description={`Cache size: ${figures.usedMb.toFixed(2)} MB of ${limitText} MB. ${
            figures.level === 'full'
              ? 'Oldest responses will be evicted automatically.'
              : 'Consider clearing old responses to free up space.'
          }`}
          action={
            <Button size="small" danger onClick={clear}>
              Clear Cache
            </Button>
          }
        />
      )}
      <Flex align="center" gap={8}>
        <Tooltip title="Cached responses allow you to compare API responses from history">
          <Typography.Text>Cache Response Bodies:</Typography.Text>
        </Tooltip>
        <Switch
          aria-label="Cache Response Bodies"
          checked={cache.enabled}
          onChange={(checked) => send({ type: 'responseBodyCache/setEnabled', payload: checked })}
        />
      </Flex>
      {cache.enabled && (
        <Space wrap size={16}>
          <LimitChoice
            label="Max Cached Bodies"
            tooltip="Maximum number of response bodies to keep. Oldest are evicted first."
            value={cache.maxCachedBodies}
            options={BODY_CHOICES.map((n) => ({ value: n, label: String(n) }))}
            onChange={(value) => send({ type: 'responseBodyCache/setMaxCachedBodies', payload: value })}
          />
          <LimitChoice
            label="Max Cache Size"
            tooltip="Maximum total size for cached bodies. Large responses are evicted first when limit is reached."
            value={Math.round(cache.maxCacheBytes / MB)}
            options={SIZE_CHOICES_MB.map((n) => ({ value: n, label: `${n} MB` }))}
            onChange={(value) => send({ type: 'responseBodyCache/setMaxCacheBytes', payload: value * MB })}
          />
        </Space>
      )}
      <Flex justify="space-between" align="center" gap={12}>
        <Typography.Text data-testid="cache-count">{cachedCountText(count, cache.maxCachedBodies)}</Typography.Text>
        <Typography.Text type="secondary">
          {figures.usedMb.toFixed(2)} MB / {limitText} MB
        </Typography.Text>
      </Flex>
      <Flex align="center" gap={12}>
        <Progress
          style={{ flex: 1, margin: 0 }}
          percent={figures.percent}
          status={figures.level === 'full' ? 'exception' : 'normal'}
          {...(figures.level === 'almostFull' ? { strokeColor: '#faad14' } : {})}
          showInfo={false}
        />
        <Button icon={<ClearOutlined />} disabled={count === 0} onClick={clear}>
          Clear Cache
        </Button>
      </Flex>
    </Flex>
  );
}

function PersistedStorageSection() {
  const { message, modal } = App.useApp();
  const { overview, error } = useDataOverview();
  const fileInput = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState<'backup' | 'restore' | null>(null);

  const backup = async () => {
    setBusy('backup');
    try {
      const file = await dataBackup();
      const saved = await saveExportedFile(file);
      if (saved === 'saved') void message.success(file.message);
      else if (saved === 'downloaded') void message.success(`Backup downloaded as ${file.fileName}`);
    } catch (failure) {
      void message.error(`Backup failed: ${errorText(failure)}`);
    } finally {
      setBusy(null);
    }
  };

  const restoreFrom = async (file: File) => {
    setBusy('restore');
    let text: string;
    try {
      text = await readFileText(file, () => undefined);
      const summary = await checkBackup(text);
      const { collections, requests, environments, historyEntries } = summary.counts;
      modal.confirm({
        title: 'Restore this backup?',
        content: (
          <Flex vertical gap={6}>
            <Typography.Text>
              {file.name}
              {summary.createdAt !== '' && ` (${new Date(summary.createdAt).toLocaleString()})`} holds {collections}{' '}
              collection{collections === 1 ? '' : 's'} with {requests} request{requests === 1 ? '' : 's'}, {environments}{' '}
              environment{environments === 1 ? '' : 's'} and {historyEntries} history entr{historyEntries === 1 ? 'y' : 'ies'}.
            </Typography.Text>
            <Typography.Text>
              It replaces everything stored now. What is stored now is first kept in a file next to your data.
            </Typography.Text>
            {summary.secretKeys > 0 && (
              <Typography.Text type="secondary">
                Backups never hold secret values: {summary.secretKeys} secret value
                {summary.secretKeys === 1 ? '' : 's'} must still be on this machine or be entered again.
              </Typography.Text>
            )}
          </Flex>
        ),
        okText: 'Restore',
        okButtonProps: { danger: true },
        onOk: async () => {
          try {
            const { keptAt } = await restoreBackup(text);
            void message.success({
              content: `Backup restored. Your previous data was kept in ${keptAt ?? 'a file next to your data'}`,
              duration: PATH_NOTICE_SECONDS,
            });
          } catch (failure) {
            void message.error(`Restore failed: ${errorText(failure)}`);
          }
        },
      });
    } catch (failure) {
      void message.error(`This backup cannot be restored: ${errorText(failure)}`);
    } finally {
      setBusy(null);
    }
  };

  return (
    <Flex vertical gap={8}>
      <div>
        <Typography.Title level={5} style={{ margin: 0 }}>
          Local Storage (Persisted)
        </Typography.Title>
        <Typography.Text type="secondary">Collections, environments, and history metadata are stored locally.</Typography.Text>
      </div>
      {error !== null && <Alert type="error" showIcon message={error} />}
      <Flex vertical gap={4}>
        <Typography.Text>Location:</Typography.Text>
        <Typography.Text code copyable={overview !== null} data-testid="data-location">
          {overview?.location ?? '…'}
        </Typography.Text>
        <Typography.Text type="secondary" data-testid="data-size">
          Size on disk: {overview === null ? '…' : formatBytes(overview.bytes)}
        </Typography.Text>
      </Flex>
      <Space>
        <Button icon={<CloudDownloadOutlined />} loading={busy === 'backup'} onClick={() => void backup()}>
          Backup
        </Button>
        <Button icon={<CloudUploadOutlined />} loading={busy === 'restore'} onClick={() => fileInput.current?.click()}>
          Restore
        </Button>
        <input
          ref={fileInput}
          type="file"
          accept=".json,application/json"
          hidden
          data-testid="restore-file"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = '';
            if (file) void restoreFrom(file);
          }}
        />
      </Space>
    </Flex>
  );
}

function ClearDataSection() {
  const { message, modal } = App.useApp();

  const clearAll = () =>
    modal.confirm({
      title: 'Clear all data?',
      content:
        'Every collection, environment, history entry, setting and secret value is removed. What is stored now is first kept in a file next to your data.',
      okText: 'Clear All Data',
      okButtonProps: { danger: true },
      onOk: async () => {
        try {
          const { keptAt } = await clearData('all');
          void message.success({
            content: `All data cleared. A copy was kept in ${keptAt ?? 'a file next to your data'}`,
            duration: PATH_NOTICE_SECONDS,
          });
        } catch (failure) {
          void message.error(`Clearing failed: ${errorText(failure)}`);
        }
      },
    });

  const clearHistory = () =>
    modal.confirm({
      title: 'Clear the history?',
      content: 'Every history entry and its cached response is removed. Collections and environments stay.',
      okText: 'Clear History',
      okButtonProps: { danger: true },
      onOk: async () => {
        try {
          await clearData('history');
          void message.success('History cleared');
        } catch (failure) {
          void message.error(`Clearing failed: ${errorText(failure)}`);
        }
      },
    });

  return (
    <Flex vertical gap={8}>
      <div>
        <Typography.Title level={5} style={{ margin: 0 }}>
          Clear Data
        </Typography.Title>
        <Typography.Text type="secondary">This action cannot be undone.</Typography.Text>
      </div>
      <Space>
        <Button danger icon={<DeleteOutlined />} onClick={clearAll}>
          Clear All Data
        </Button>
        <Button icon={<ClearOutlined />} onClick={clearHistory}>
          Clear History Only
        </Button>
      </Space>
    </Flex>
  );
}

export function StorageTab() {
  return (
    <Flex vertical>
      <ResponseCacheSection />
      <Divider style={{ margin: '16px 0' }} />
      <PersistedStorageSection />
      <Divider style={{ margin: '16px 0' }} />
      <ClearDataSection />
    </Flex>
  );
}
