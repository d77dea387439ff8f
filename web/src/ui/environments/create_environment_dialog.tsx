import { useState } from 'react';
import { Alert, App, Button, Flex, Form, Input, Modal, Typography } from 'antd';
import { DeleteOutlined, PlusOutlined } from '@ant-design/icons';
import { createEnvironment, type NewVariable } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { showOutcome, succeeded } from '../common/flow_outcome';

const START = {
  name: 'Development',
  description: 'Environment variables for development',
  rows: [{ name: 'baseUrl', value: 'https://api.example.com' }] as NewVariable[],
};

interface Props {
  open: boolean;
  onClose(): void;
}

/** Create New Environment: the host checks the name and keeps the rows that have one. */
export function CreateEnvironmentDialog({ open, onClose }: Props) {
  const { message } = App.useApp();
  const [name, setName] = useState(START.name);
  const [description, setDescription] = useState(START.description);
  const [rows, setRows] = useState<NewVariable[]>(START.rows);
  const [busy, setBusy] = useState(false);

  const reset = () => {
    setName(START.name);
    setDescription(START.description);
    setRows(START.rows);
  };

  const change = (index: number, patch: Partial<NewVariable>) =>
    setRows((list) => list.map((row, i) => (i === index ? { ...row, ...patch } : row)));

  const submit = async () => {
    if (busy) return;
    setBusy(true);
    try {
      const outcome = await createEnvironment(name, rows);
      showOutcome(message, outcome);
      if (succeeded(outcome)) {
        reset();
        onClose();
      }
    } catch (error) {
      void message.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      open={open}
      title="Create New Environment"
      width={600}
      onCancel={onClose}
      footer={[
        <Button key="cancel" onClick={onClose}>
          Cancel
        </Button>,
        <Button key="create" type="primary" loading={busy} onClick={() => void submit()}>
          Create Environment
        </Button>,
      ]}
    >
      <Form layout="vertical">
        <Form.Item label="Name" required>
          <Input autoFocus aria-label="Name" value={name} onChange={(e) => setName(e.target.value)} onPressEnter={() => void submit()} />
        </Form.Item>
        <Form.Item label="Description (optional)">
          <Input.TextArea aria-label="Description (optional)" rows={2} value={description} onChange={(e) => setDescription(e.target.value)} />
        </Form.Item>
        <Form.Item label="Initial Variables (Optional)" extra="You can add more variables later">
          <Flex vertical gap={8}>
            {rows.map((row, index) => (
              <Flex key={index} gap={8}>
                <Input
                  placeholder="Variable name"
                  aria-label={`Variable name ${index + 1}`}
                  value={row.name}
                  autoCorrect="off"
                  autoCapitalize="off"
                  spellCheck={false}
                  onChange={(e) => change(index, { name: e.target.value })}
                />
                <Input
                  placeholder="Value"
                  aria-label={`Value ${index + 1}`}
                  value={row.value}
                  autoCorrect="off"
                  autoCapitalize="off"
                  spellCheck={false}
                  onChange={(e) => change(index, { value: e.target.value })}
                />
                {rows.length > 1 && (
                  <Button
                    type="text"
                    danger
                    aria-label={`Remove variable ${index + 1}`}
                    icon={<DeleteOutlined />}
                    onClick={() => setRows((list) => list.filter((_, i) => i !== index))}
                  />
                )}
              </Flex>
            ))}
            <Button type="dashed" icon={<PlusOutlined />} onClick={() => setRows((list) => [...list, { name: '', value: '' }])}>
              Add Variable
            </Button>
          </Flex>
        </Form.Item>
      </Form>
      <Alert type="info" showIcon message={<Typography.Text>Tip: Use environments to easily switch between development, staging, and production APIs</Typography.Text>} />
    </Modal>
  );
}
