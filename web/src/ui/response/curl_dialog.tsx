import { useEffect, useState } from 'react';
import { App, Button, Modal, Typography } from 'antd';
import { curlForCurrentRequest } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { CodeView } from './lazy_viewers';

const NO_URL = /URL is required/i;

/** Copies the edited request, resolved against the active environment, as one cURL line. */
export async function copyCurl(notify: { success(t: string): void; error(t: string): void }): Promise<void> {
  let command: string;
  try {
    command = await curlForCurrentRequest(false);
  } catch (error) {
    notify.error(NO_URL.test(errorText(error)) ? 'Cannot generate cURL command: URL is required' : errorText(error));
    return;
  }
  try {
    await navigator.clipboard.writeText(command);
    notify.success('cURL command copied to clipboard');
  } catch (error) {
    console.error('Failed to copy: ', error);
    notify.error('Failed to copy to clipboard');
  }
}

export function CurlDialog({ open, onClose, dark }: { open: boolean; onClose(): void; dark: boolean }) {
  const { message } = App.useApp();
  const [command, setCommand] = useState<string | null>(null);
  const [text, setText] = useState('');

  useEffect(() => {
    if (!open) return;
    let live = true;
    curlForCurrentRequest(true)
      .then((value) => {
        if (!live) return;
        setCommand(value);
        setText(value);
      })
      .catch((error: unknown) => {
        if (!live) return;
        setCommand(null);
        setText(
          NO_URL.test(errorText(error))
            ? '# Cannot generate cURL command: URL is required\n# Please enter a URL in the request bar first'
            : `# Cannot generate cURL command: ${errorText(error)}`,
        );
      });
    return () => {
      live = false;
    };
  }, [open]);

  return (
    <Modal
      open={open}
      title="cURL Command"
      width={800}
      onCancel={onClose}
      footer={[
        <Button
          key="copy"
          type="primary"
          disabled={command == null}
          onClick={() => {
            if (command == null) return;
            navigator.clipboard
              .writeText(command)
              .then(() => {
                void message.success('cURL command copied to clipboard');
                onClose();
              })
              .catch(() => void message.error('Failed to copy to clipboard'));
          }}
        >
          Copy to Clipboard
        </Button>,
        <Button key="close" onClick={onClose}>
          Close
        </Button>,
      ]}
    >
      <Typography.Paragraph>This cURL command can be used to reproduce this request from the command line:</Typography.Paragraph>
      {open && <CodeView text={text} language="shell" dark={dark} height={300} testId="curl-code" />}
      <Typography.Paragraph type="secondary" style={{ marginTop: 12 }}>
        Tip: You can run this command directly in your terminal to reproduce this request.
      </Typography.Paragraph>
    </Modal>
  );
}
