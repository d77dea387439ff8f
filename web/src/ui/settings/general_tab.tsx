import { Alert, Button, Flex, Form, InputNumber, Switch, Typography } from 'antd';
import type { RequestSettings } from '../../generated/wire';
import { useAppSelector } from '../../state/hooks';
import { useSettingsDispatch } from './appearance_tab';
import { redirectsFromEntry, timeoutFromEntry } from './settings_values';

export function GeneralTab() {
  const settings = useAppSelector((state) => state.ui.globalRequestSettings);
  const send = useSettingsDispatch();
  const timeout = settings?.timeout_ms ?? 0;
  const followRedirects = settings?.followRedirects ?? false;
  const maxRedirects = settings?.maxRedirects ?? 10;
  const autoEncodeUrl = settings?.autoEncodeUrl ?? false;
  const validateSsl = settings?.validateSsl ?? true;
  // Each control sends only the member it changed.
  const update = (payload: RequestSettings) => send({ type: 'ui/updateGlobalRequestSettings', payload });

  return (
    <Flex vertical gap={8}>
      <Flex justify="space-between" align="start" gap={12}>
        <div>
          <Typography.Title level={5} style={{ margin: 0 }}>
            Default Request Settings
          </Typography.Title>
          <Typography.Text type="secondary">These defaults apply to all requests unless overridden per-request</Typography.Text>
        </div>
        <Button onClick={() => send({ type: 'ui/resetGlobalRequestSettings' })}>Reset to Defaults</Button>
      </Flex>
      <Form layout="vertical" component="div">
        <Form.Item label="Request Timeout" help="Maximum time to wait for a response. Set to 0 for no timeout.">
          <Flex align="center" gap={8}>
            <InputNumber
              aria-label="Request Timeout"
              min={0}
              max={600_000}
              step={1000}
              value={timeout}
              addonAfter="ms"
              onChange={(value) => update({ timeout_ms: timeoutFromEntry(value) })}
              style={{ width: 200 }}
            />
            <Typography.Text type="secondary">({(timeout / 1000).toFixed(1)}s)</Typography.Text>
          </Flex>
        </Form.Item>
        <Form.Item label="Follow Redirects">
          <Flex vertical gap={6}>
            <SettingSwitch
              label="Follow Redirects"
              checked={followRedirects}
              onChange={(checked) => update({ followRedirects: checked })}
              description="Automatically follow HTTP 3xx redirects"
            />
            {followRedirects && (
              <Flex align="center" gap={8}>
                <Typography.Text>Max Redirects:</Typography.Text>
                <InputNumber
                  aria-label="Max Redirects"
                  min={1}
                  max={50}
                  value={maxRedirects}
                  onChange={(value) => update({ maxRedirects: redirectsFromEntry(value) })}
                />
              </Flex>
            )}
          </Flex>
        </Form.Item>
        <Form.Item label="URL Encoding">
          <SettingSwitch
            label="URL Encoding"
            checked={autoEncodeUrl}
            onChange={(checked) => update({ autoEncodeUrl: checked })}
            description="Automatically encode special characters in URL query parameters"
          />
        </Form.Item>
        <Form.Item label="SSL Certificate Validation">
          <Flex vertical gap={8}>
            <SettingSwitch
              label="SSL Certificate Validation"
              checked={validateSsl}
              onChange={(checked) => update({ validateSsl: checked })}
              description="Verify SSL/TLS certificates for HTTPS requests"
            />
            {!validateSsl && (
              <Alert
                type="warning"
                showIcon
                message="Security Warning"
                description="Disabling SSL validation is insecure. Only use for local development."
              />
            )}
          </Flex>
        </Form.Item>
      </Form>
    </Flex>
  );
}

interface SettingSwitchProps {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  description: string;
}

function SettingSwitch({ label, checked, onChange, description }: SettingSwitchProps) {
  return (
    <Flex align="center" gap={8}>
      <Switch aria-label={label} checked={checked} checkedChildren="On" unCheckedChildren="Off" onChange={onChange} />
      <Typography.Text type="secondary">{description}</Typography.Text>
    </Flex>
  );
}
