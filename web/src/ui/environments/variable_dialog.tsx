import { useEffect, useState } from 'react';
import { App, Form, Input, Modal } from 'antd';
import { setEnvironmentVariable } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { showOutcome, succeeded } from '../common/flow_outcome';

export interface VariableDraft {
  /** The name the variable had when editing began; null when adding. */
  oldName: string | null;
  name: string;
  /** Empty for a secret: its value never reaches the page, so a new one is typed. */
  value: string;
  secret: boolean;
}

interface Props {
  draft: VariableDraft | null;
  environmentId: string | null;
  onClose(): void;
}

const plainText = { autoComplete: 'off', autoCorrect: 'off', autoCapitalize: 'off', spellCheck: false } as const;

export function VariableDialog({ draft, environmentId, onClose }: Props) {
  const { message } = App.useApp();
  const [name, setName] = useState('');
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    setName(draft?.name ?? '');
    setValue(draft?.value ?? '');
  }, [draft]);

  const editing = draft?.oldName != null;
  // A value typed for a new variable stays hidden: whether its name counts as secret is the
  // host's call, made only once it is stored.
  const hidden = draft != null && (draft.secret || !editing);

  const submit = async () => {
    if (draft == null || environmentId == null || name === '' || value === '') return;
    setBusy(true);
    try {
      const outcome = await setEnvironmentVariable(environmentId, draft.oldName, name, value);
      if (!succeeded(outcome)) {
        showOutcome(message, outcome);
        return;
      }
      setName('');
      setValue('');
      onClose();
    } catch (error) {
      void message.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const ValueInput = hidden ? Input.Password : Input;
  return (
    <Modal
      open={draft != null}
      title={editing ? 'Edit Variable' : 'Add Variable'}
      okText={editing ? 'Save' : 'Add'}
      onOk={() => void submit()}
      okButtonProps={{ loading: busy }}
      onCancel={onClose}
      destroyOnHidden
    >
      <Form layout="vertical" onFinish={() => void submit()}>
        <Form.Item label="Name" required>
          <Input autoFocus placeholder="Enter variable name" value={name} onChange={(e) => setName(e.target.value)} aria-label="Variable Name" {...plainText} onPressEnter={() => void submit()} />
        </Form.Item>
        <Form.Item label="Value" required>
          <ValueInput placeholder="Enter variable value" value={value} onChange={(e) => setValue(e.target.value)} aria-label="Variable Value" {...plainText} onPressEnter={() => void submit()} />
        </Form.Item>
      </Form>
    </Modal>
  );
}
