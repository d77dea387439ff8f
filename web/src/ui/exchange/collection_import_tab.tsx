import { useState } from 'react';
import { Alert, App, Button, Flex, Input, Progress, Radio, Space, Tag, Typography, Upload } from 'antd';
import { InboxOutlined, LinkOutlined } from '@ant-design/icons';
import {
  cancelCollectionImport,
  commitCollectionImport,
  readCollectionImport,
  type CollectionImportFormat,
  type CollectionImportReading,
  type FlowOutcome,
} from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector } from '../../state/hooks';
import { showOutcome, succeeded } from '../common/flow_outcome';
import { ImportChoiceDialog } from './import_choice_dialog';
import { readFileText } from './read_file';

const FORMAT_LABELS: Record<Exclude<CollectionImportFormat, 'auto'>, string> = {
  kestrine: 'Vorlent',
  postman: 'Postman',
  curl: 'CURL',
};

/** What the last import of a tab did; each tab shows only its own. */
export type ImportResult =
  | { tab: 'collection' | 'environment'; kind: 'success'; formatLabel: string }
  | { tab: 'collection' | 'environment'; kind: 'error'; message: string }
  | null;

interface Props {
  busy: boolean;
  setBusy(busy: boolean): void;
  result: ImportResult;
  setResult(result: ImportResult): void;
  /** After a successful import: the dialog shows it, then resets and closes. */
  onImported(): void;
}

/** Reading the file, then the host's conversion: the two steps a big file spends its time in. */
type Stage = { step: 'reading'; percent: number } | { step: 'converting' } | null;

export function CollectionImportTab(shared: Props) {
  const { busy, setBusy, setResult, onImported } = shared;
  const { message } = App.useApp();
  const collections = useAppSelector((s) => s.collection.collections);
  const [format, setFormat] = useState<CollectionImportFormat>('auto');
  const [url, setUrl] = useState('');
  const [stage, setStage] = useState<Stage>(null);
  const [detected, setDetected] = useState<string | null>(null);
  const [pending, setPending] = useState<CollectionImportReading | null>(null);

  const result = shared.result?.tab === 'collection' ? shared.result : null;
  const label = format === 'auto' ? null : FORMAT_LABELS[format];

  const finish = (outcome: FlowOutcome, reading: CollectionImportReading) => {
    showOutcome(message, outcome);
    if (succeeded(outcome)) {
      setResult({ tab: 'collection', kind: 'success', formatLabel: reading.formatLabel });
      onImported();
    } else {
      setResult({ tab: 'collection', kind: 'error', message: outcome.message });
    }
  };

  const commit = async (reading: CollectionImportReading, choice: Parameters<typeof commitCollectionImport>[1]) => {
    setPending(null);
    setBusy(true);
    try {
      finish(await commitCollectionImport(reading.importId, choice), reading);
    } catch (error) {
      setResult({ tab: 'collection', kind: 'error', message: errorText(error) });
    } finally {
      setBusy(false);
    }
  };

  const start = async (source: () => Promise<CollectionImportReading>) => {
    setResult(null);
    setDetected(null);
    setBusy(true);
    let reading: CollectionImportReading;
    try {
      reading = await source();
    } catch (error) {
      setResult({ tab: 'collection', kind: 'error', message: errorText(error) });
      setBusy(false);
      return;
    } finally {
      setStage(null);
    }
    setDetected(reading.formatLabel);
    const { preselectId, suggestedIds } = reading.match;
    if (preselectId == null && suggestedIds.length === 0) {
      await commit(reading, { mode: 'copy' });
      return;
    }
    setBusy(false);
    setPending(reading);
  };

  const fromFile = (file: File) =>
    start(async () => {
      setStage({ step: 'reading', percent: 0 });
      const text = await readFileText(file, (percent) => setStage({ step: 'reading', percent }));
      setStage({ step: 'converting' });
      return readCollectionImport({ text }, format);
    });

  const fromUrl = () => {
    if (url.trim() === '') {
      setResult({ tab: 'collection', kind: 'error', message: 'Please enter a valid URL' });
      return;
    }
    void start(() => readCollectionImport({ url: url.trim() }, format));
  };

  const cancelChoice = () => {
    if (pending != null) void cancelCollectionImport(pending.importId).catch(() => undefined);
    setPending(null);
    void message.info('Import cancelled');
  };

  return (
    <Flex vertical gap={12}>
      <div>
        <Typography.Text strong>Import format</Typography.Text>
        <Radio.Group value={format} onChange={(e) => setFormat(e.target.value as CollectionImportFormat)} style={{ display: 'block', marginTop: 4 }} disabled={busy}>
          <Radio value="auto">
            Auto-detect <Tag color="green">Recommended</Tag>
          </Radio>
          <Radio value="kestrine">Vorlent Format (.json)</Radio>
          <Radio value="postman">Postman Format (.json)</Radio>
          <Radio value="curl">cURL commands</Radio>
        </Radio.Group>
      </div>
      {detected != null && (
        <div>
          <Tag color="blue" data-testid="detected-format">{`Detected: ${detected}`}</Tag>
        </div>
      )}
      <div data-testid="collection-file">
      <Upload.Dragger
        accept=".json,.yaml,.yml,.txt"
        multiple={false}
        showUploadList={false}
        disabled={busy}
        beforeUpload={(file) => {
          void fromFile(file);
          return false;
        }}
      >
        {busy ? (
          <div data-testid="import-progress">
            <Typography.Paragraph>Importing and analyzing collection...</Typography.Paragraph>
            {stage?.step === 'reading' ? (
              <Progress percent={stage.percent} size="small" style={{ maxWidth: 320, margin: '0 auto' }} />
            ) : (
              <Progress percent={100} status="active" showInfo={false} size="small" style={{ maxWidth: 320, margin: '0 auto' }} />
            )}
          </div>
        ) : (
          <>
            <p className="ant-upload-drag-icon">
              <InboxOutlined />
            </p>
            <Typography.Paragraph>Click or drag file to this area to upload</Typography.Paragraph>
            <Typography.Text type="secondary">{label == null ? 'Format will be automatically detected' : `Import as ${label} format`}</Typography.Text>
          </>
        )}
      </Upload.Dragger>
      </div>
      <Space.Compact style={{ width: '100%' }}>
        <Input
          prefix={<LinkOutlined />}
          placeholder="Enter collection URL"
          aria-label="Collection URL"
          value={url}
          disabled={busy}
          onChange={(e) => setUrl(e.target.value)}
          onPressEnter={fromUrl}
        />
        <Button type="primary" disabled={busy || url.trim() === ''} onClick={fromUrl}>
          {label == null ? 'Import from URL' : `Import as ${label}`}
        </Button>
      </Space.Compact>
      <Typography.Text type="secondary">
        {label == null
          ? 'The format will be automatically detected. You can also select a specific format above.'
          : `Will import as ${label} format. Select "Auto-detect" to let the system determine the format.`}
      </Typography.Text>
      {result?.kind === 'success' && (
        <Alert
          type="success"
          showIcon
          message="Import Successful"
          description={
            <>
              <div>{`Format detected: ${result.formatLabel}`}</div>
              <div>Collection was successfully imported and added to your collections.</div>
            </>
          }
        />
      )}
      {result?.kind === 'error' && <Alert type="error" showIcon message="Import Error" description={result.message} />}
      <ImportChoiceDialog
        reading={pending}
        collections={collections}
        onCopy={() => pending != null && void commit(pending, { mode: 'copy' })}
        onUpdate={(existingId, updateName) => pending != null && void commit(pending, { mode: 'update', existingId, updateName })}
        onCancel={cancelChoice}
      />
    </Flex>
  );
}
