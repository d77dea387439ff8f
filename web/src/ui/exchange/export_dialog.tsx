import { useEffect, useState } from 'react';
import { Alert, App, Button, Flex, Modal, Radio, Select, Tabs, Tag, Typography } from 'antd';
import { FolderOutlined } from '@ant-design/icons';
import { exportCheck, exportCollection, exportEnvironment, type ExportCheckSummary, type ExportedFile } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector } from '../../state/hooks';
import { FolderTab } from './folder_tab';
import { saveExportedFile } from './save_exported';

type Target = { collectionId: string } | { environmentId: string };

/** The export pre-check of the chosen item; null while there is none or it is on its way. */
function useExportCheck(target: Target | null): ExportCheckSummary | null {
  const [summary, setSummary] = useState<ExportCheckSummary | null>(null);
  const key = target == null ? null : JSON.stringify(target);
  useEffect(() => {
    setSummary(null);
    if (key == null) return;
    let current = true;
    exportCheck(JSON.parse(key) as Target)
      .then((s) => current && setSummary(s))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [key]);
  return summary;
}

function SecretsWarning({ summary, advice }: { summary: ExportCheckSummary | null; advice: string }) {
  if (summary == null || !summary.hasSensitiveData) return null;
  return (
    <Alert
      type="warning"
      showIcon
      message="Potential secrets detected"
      data-testid="export-warning"
      description={
        <>
          <ul style={{ margin: 0, paddingLeft: 18 }}>
            {summary.summary.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
          <Typography.Text>{advice}</Typography.Text>
        </>
      }
    />
  );
}

interface Props {
  open: boolean;
  onClose(): void;
}

export function ExportDialog({ open, onClose }: Props) {
  const { message } = App.useApp();
  const collections = useAppSelector((s) => s.collection.collections);
  const environments = useAppSelector((s) => s.environment.environments);
  const [tab, setTab] = useState('collection');
  const [collectionId, setCollectionId] = useState<string | undefined>();
  const [environmentId, setEnvironmentId] = useState<string | undefined>();
  const [format, setFormat] = useState<'kestrine' | 'curl'>('kestrine');
  const [busy, setBusy] = useState(false);
  const collectionCheck = useExportCheck(open && collectionId != null ? { collectionId } : null);
  const environmentCheck = useExportCheck(open && environmentId != null ? { environmentId } : null);

  const run = async (make: () => Promise<ExportedFile>) => {
    setBusy(true);
    try {
      const file = await make();
      if ((await saveExportedFile(file)) !== 'cancelled') void message.success(file.message);
      onClose();
    } catch (error) {
      void message.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const exportChosen = () => {
    if (tab === 'collection') {
      if (collectionId == null) void message.warning('Please select a collection to export');
      else void run(() => exportCollection(collectionId, null, format));
    } else if (tab === 'environment') {
      if (environmentId == null) void message.warning('Please select an environment to export');
      else void run(() => exportEnvironment(environmentId));
    }
  };

  const folder = tab === 'folder';
  const chosen = tab === 'collection' ? collectionId : environmentId;
  return (
    <Modal
      open={open}
      title="Export"
      width={600}
      onCancel={onClose}
      destroyOnHidden
      footer={
        folder
          ? [
              <Button key="close" onClick={onClose}>
                Close
              </Button>,
            ]
          : [
              <Button key="cancel" onClick={onClose}>
                Cancel
              </Button>,
              <Button key="export" type="primary" loading={busy} disabled={chosen == null} onClick={exportChosen}>
                Export
              </Button>,
            ]
      }
    >
      <Tabs
        activeKey={tab}
        onChange={setTab}
        items={[
          {
            key: 'collection',
            label: 'Collection',
            children: (
              <Flex vertical gap={12}>
                <div>
                  <Typography.Text strong>Choose collection to export</Typography.Text>
                  <Select
                    style={{ width: '100%', marginTop: 4 }}
                    aria-label="Choose collection to export"
                    placeholder="Select collection"
                    value={collectionId}
                    onChange={setCollectionId}
                    options={collections.map((c) => ({ value: c.id, label: c.name }))}
                  />
                </div>
                <div>
                  <Typography.Text strong>Export format</Typography.Text>
                  <Radio.Group value={format} onChange={(e) => setFormat(e.target.value as 'kestrine' | 'curl')} style={{ display: 'block', marginTop: 4 }}>
                    <Radio value="kestrine">
                      Vorlent Format (.json) <Tag color="green">Recommended</Tag>
                    </Radio>
                    <Radio value="curl">cURL commands (.sh)</Radio>
                  </Radio.Group>
                </div>
                <SecretsWarning summary={collectionCheck} advice="Review before sharing. Other secrets may exist that weren't detected." />
              </Flex>
            ),
          },
          {
            key: 'environment',
            label: 'Environment',
            children: (
              <Flex vertical gap={12}>
                <div>
                  <Typography.Text strong>Choose environment to export</Typography.Text>
                  <Select
                    style={{ width: '100%', marginTop: 4 }}
                    aria-label="Choose environment to export"
                    placeholder="Select environment"
                    value={environmentId}
                    onChange={setEnvironmentId}
                    options={environments.map((e) => ({ value: e.id, label: e.name }))}
                  />
                </div>
                <Typography.Text>Vorlent Format (.json)</Typography.Text>
                <SecretsWarning summary={environmentCheck} advice="Environment variables often contain secrets. Review before sharing." />
              </Flex>
            ),
          },
          {
            key: 'folder',
            label: (
              <span>
                <FolderOutlined /> Folder (Git)
              </span>
            ),
            children: <FolderTab kind="export" onClose={onClose} />,
          },
        ]}
      />
    </Modal>
  );
}
