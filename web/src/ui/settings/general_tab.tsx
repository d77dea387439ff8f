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
            <Flex align="center" gap={8}>
              <Switch
                aria-label="Follow Redirects"
                checked={followRedirects}
                checkedChildren="On"
                unCheckedChildren="Off"
                onChange={(checked) => update({ followRedirects: checked })}
              />
              <Typography.Text type="secondary">Automatically follow HTTP 3xx redirects</Typography.Text>
            </Flex>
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
          <Flex align="center" gap={8}>
            <Switch
              aria-label="URL Encoding"
              checked={autoEncodeUrl}
              checkedChildren="On"
              unCheckedChildren="Off"
              onChange={(checked) => update({ autoEncodeUrl: checked })}
            />
            <Typography.Text type="secondary">Automatically encode special characters in URL query parameters</Typography.Text>
          </Flex>
        </Form.Item>
        <Form.Item label="SSL Certificate Validation">
          <Flex vertical gap={8}>
            <Flex align="center" gap={8}>
              <Switch
                aria-label="SSL Certificate Validation"
                checked={validateSsl}
                checkedChildren="On"
                unCheckedChildren="Off"
                onChange={(checked) => update({ validateSsl: checked })}
              />
              <Typography.Text type="secondary">Verify SSL/TLS certificates for HTTPS requests</Typography.Text>
            </Flex>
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
