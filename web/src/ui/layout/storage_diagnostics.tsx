import { useState } from 'react';
import { App, Button, Card, Form, Input, Space, Typography } from 'antd';
import { getStoredData, setStoredData } from '../../bridge/commands';

interface DiagnosticsFields {
  key: string;
  value?: string;
}

const NOTHING_STORED = '(nothing stored)';

// The host's store holds JSON objects (the persisted state); a value file that does not
// start with '{' counts as damaged and reads back as nothing. Warn instead of letting a
// save look like it worked.
const objectValueRule = {
  warningOnly: true,
  validator: async (_rule: unknown, value: unknown) => {
    if (typeof value === 'string' && value !== '' && !value.trimStart().startsWith('{')) {
      throw new Error('The store keeps JSON objects; this value will read back as nothing stored');
    }
  },
};

function describeLoaded(value: unknown): string {
  if (value == null) return NOTHING_STORED;
  return typeof value === 'string' ? value : JSON.stringify(value);
}

/** A direct line to the host's key-value store, for checking the bridge by hand. */
export function StorageDiagnostics() {
  const { message } = App.useApp();
  const [form] = Form.useForm<DiagnosticsFields>();
  const [busy, setBusy] = useState<'save' | 'load' | null>(null);
  const [loaded, setLoaded] = useState<string | null>(null);

  const report = (error: unknown) => {
    void message.error(error instanceof Error ? error.message : String(error));
  };

  const save = async ({ key, value }: DiagnosticsFields) => {
    setBusy('save');
    try {
      await setStoredData(key, value ?? '');
      void message.success(`Saved "${key}"`);
    } catch (error) {
      report(error);
    } finally {
      setBusy(null);
    }
  };

  const load = async () => {
    let key: string;
    try {
      ({ key } = await form.validateFields(['key']));
    } catch {
      return; // the form shows what is missing
    }
    setBusy('load');
    try {
      setLoaded(describeLoaded(await getStoredData(key)));
    } catch (error) {
      report(error);
    } finally {
      setBusy(null);
    }
  };

  return (
    <Card title="Storage diagnostics" style={{ maxWidth: 560 }}>
      <Form<DiagnosticsFields>
        form={form}
        layout="vertical"
        onFinish={(fields) => void save(fields)}
        requiredMark={false}
      >
        <Form.Item label="Key" name="key" rules={[{ required: true, message: 'Enter a key' }]}>
          <Input autoComplete="off" spellCheck={false} autoFocus />
        </Form.Item>
        <Form.Item label="Value" name="value" rules={[objectValueRule]}>
          <Input autoComplete="off" spellCheck={false} placeholder='{"example": true}' />
        </Form.Item>
        <Space>
          <Button type="primary" htmlType="submit" loading={busy === 'save'}>
            Save
          </Button>
          <Button onClick={() => void load()} loading={busy === 'load'}>
            Load
          </Button>
        </Space>
      </Form>
      {loaded !== null && (
        <div className="storage-result-block">
          <Typography.Text type="secondary">Loaded value</Typography.Text>
          <pre className="storage-result" data-testid="storage-result" aria-live="polite">
            {loaded}
          </pre>
        </div>
      )}
    </Card>
  );
}
