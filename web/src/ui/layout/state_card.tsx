import { useCallback } from 'react';
import { App, Card, Descriptions, Form, Input, Tag, Typography } from 'antd';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch, useDraft } from '../../state/hooks';

const URL_ERROR_KEY = 'state-url-error';

/** The request slice as the host holds it, with its URL editable through the store. */
export function StateCard() {
  const method = useAppSelector((state) => state.request.method);
  const url = useAppSelector((state) => state.request.url);
  const dispatch = useDispatch();
  const { message } = App.useApp();

  const commitUrl = useCallback(
    async (next: string) => {
      try {
        await dispatch({ type: 'request/setUrl', payload: next });
      } catch (error) {
        void message.error({ key: URL_ERROR_KEY, content: errorText(error) });
        throw error;
      }
    },
    [dispatch, message],
  );
  const [draft, setDraft] = useDraft(url, commitUrl);

  return (
    <Card title="State" style={{ maxWidth: 560 }} data-testid="state-card">
      <Form layout="vertical" component="div">
        <Form.Item label="URL" htmlFor="state-url-input">
          <Input
            id="state-url-input"
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
            placeholder="https://example.com/api"
            autoComplete="off"
            spellCheck={false}
          />
        </Form.Item>
      </Form>
      <Descriptions
        className="state-echo"
        size="small"
        column={1}
        items={[
          { key: 'method', label: 'Method', children: <Tag data-testid="state-method">{method}</Tag> },
          {
            key: 'url',
            label: 'URL in the store',
            children: (
              <Typography.Text className="state-url" data-testid="state-url">
                {url === '' ? <Typography.Text type="secondary">(empty)</Typography.Text> : url}
              </Typography.Text>
            ),
          },
        ]}
      />
    </Card>
  );
}
