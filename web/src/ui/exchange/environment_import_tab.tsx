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

export function EnvironmentImportTab({ busy, setBusy, result, setResult, onImported }: Props) {
  const { message } = App.useApp();

  const fromFile = async (file: File) => {
    setResult(null);
    setBusy(true);
    try {
      const outcome = await importEnvironment(await readFileText(file, () => undefined));
      if (succeeded(outcome)) {
        showOutcome(message, outcome);
        setResult({ kind: 'success', formatLabel: '' });
        onImported();
      } else {
        setResult({ kind: 'error', message: outcome.message });
      }
    } catch (error) {
      setResult({ kind: 'error', message: errorText(error) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Flex vertical gap={12}>
      <Upload.Dragger
        accept=".json"
        multiple={false}
        showUploadList={false}
        disabled={busy}
        beforeUpload={(file) => {
          void fromFile(file);
          return false;
        }}
        data-testid="environment-file"
      >
        <p className="ant-upload-drag-icon">
          <InboxOutlined />
        </p>
        <Typography.Paragraph>Click or drag file to this area to upload</Typography.Paragraph>
        <Typography.Text type="secondary">Import Vorlent environment file (.json)</Typography.Text>
      </Upload.Dragger>
      {result?.kind === 'success' && (
        <Alert type="success" showIcon message="Import Successful" description="Environment was successfully imported and added to your environments." />
      )}
      {result?.kind === 'error' && <Alert type="error" showIcon message="Import Error" description={result.message} />}
    </Flex>
  );
}
