import { useEffect, useState } from 'react';
import { App, Button, Empty, Form, Input, List, Modal, Typography } from 'antd';
import { saveEnvironment } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import type { EnvironmentVariableRow } from '../../state/types';
import { showOutcome, succeeded } from '../common/flow_outcome';

export interface EnvironmentDraft {
  /** null for an environment not stored yet. */
  id: string | null;
  name: string;
  rows: EnvironmentVariableRow[];
}

interface Props {
  draft: EnvironmentDraft | null;
  onClose(): void;
  /** After "Manage Variables →": the Variables tab takes over. */
  onManage(): void;
}

function shownValue(row: EnvironmentVariableRow): string {
  if (row.display === 'value') return row.value ?? '';
  return row.display === 'masked' ? '\u2022'.repeat(8) : '(not set)';
}

export function EditEnvironmentDialog({ draft, onClose, onManage }: Props) {
  const { message } = App.useApp();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => setName(draft?.name ?? ''), [draft]);

  /** Stores the draft; answers whether the dialog may close. */
  const store = async (activate: boolean): Promise<boolean> => {
    if (draft == null) return false;
    setBusy(true);
    try {
      const outcome = await saveEnvironment(draft.id, name, activate);
      if (!succeeded(outcome)) {
        showOutcome(message, outcome);
        return false;
      }
      return true;
    } catch (error) {
      void message.error(errorText(error));
      return false;
    } finally {
      setBusy(false);
    }
  };

  const ok = async () => {
    if (name.trim() === '') return;
    if (await store(false)) onClose();
  };

  const manage = async () => {
    if (name.trim() !== '' && !(await store(true))) return;
    onClose();
    onManage();
  };

  const rows = draft?.rows ?? [];
  return (
    <Modal
      open={draft != null}
      title="Edit Environment"
      width={600}
      onOk={() => void ok()}
      okButtonProps={{ loading: busy }}
      onCancel={onClose}
      destroyOnHidden
    >
      <Form layout="vertical" onFinish={() => void ok()}>
        <Form.Item label="Name">
          <Input autoFocus aria-label="Environment Name" placeholder="Enter environment name" value={name} onChange={(e) => setName(e.target.value)} onPressEnter={() => void ok()} />
        </Form.Item>
      </Form>
      <Typography.Text strong>{`Variables (${rows.length})`}</Typography.Text>
      {rows.length === 0 ? (
        <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="No variables defined" />
      ) : (
        <List
          size="small"
          className="environment-variable-preview"
          dataSource={rows}
          renderItem={(row) => (
            <List.Item>
              <Typography.Text strong>{row.name}</Typography.Text>
              <Typography.Text type="secondary" ellipsis style={{ maxWidth: 320 }}>
                {shownValue(row)}
              </Typography.Text>
            </List.Item>
          )}
        />
      )}
      <Button type="link" style={{ paddingLeft: 0 }} onClick={() => void manage()}>
        Manage Variables →
      </Button>
    </Modal>
  );
}
