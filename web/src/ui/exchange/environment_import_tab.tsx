import { Alert, App, Flex, Typography, Upload } from 'antd';
import { InboxOutlined } from '@ant-design/icons';
import { importEnvironment } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { showOutcome, succeeded } from '../common/flow_outcome';
import type { ImportResult } from './collection_import_tab';
import { readFileText } from './read_file';

interface Props {
  busy: boolean;
  setBusy(busy: boolean): void;
  result: ImportResult;
  setResult(result: ImportResult): void;
  onImported(): void;
}

export function EnvironmentImportTab(shared: Props) {
  const { busy, setBusy, setResult, onImported } = shared;
  const result = shared.result?.tab === 'environment' ? shared.result : null;
  const { message } = App.useApp();

  const fromFile = async (file: File) => {
    setResult(null);
    setBusy(true);
    try {
      const outcome = await importEnvironment(await readFileText(file, () => undefined));
      if (succeeded(outcome)) {
        showOutcome(message, outcome);
        setResult({ tab: 'environment', kind: 'success', formatLabel: '' });
        onImported();
      } else {
        setResult({ tab: 'environment', kind: 'error', message: outcome.message });
      }
    } catch (error) {
      setResult({ tab: 'environment', kind: 'error', message: errorText(error) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Flex vertical gap={12}>
      <div data-testid="environment-file">
      <Upload.Dragger
        accept=".json"
        multiple={false}
        showUploadList={false}
        disabled={busy}
        beforeUpload={(file) => {
          void fromFile(file);
          return false;
        }}
      >
        <p className="ant-upload-drag-icon">
          <InboxOutlined />
        </p>
        <Typography.Paragraph>Click or drag file to this area to upload</Typography.Paragraph>
        <Typography.Text type="secondary">Import Vorlent environment file (.json)</Typography.Text>
      </Upload.Dragger>
      </div>
      {result?.kind === 'success' && (
        <Alert type="success" showIcon message="Import Successful" description="Environment was successfully imported and added to your environments." />
      )}
      {result?.kind === 'error' && <Alert type="error" showIcon message="Import Error" description={result.message} />}
    </Flex>
  );
}
