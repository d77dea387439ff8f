import { useState } from 'react';
import { App, Button, Modal, Space, Table, Tooltip, Typography } from 'antd';
import { importDotenv, type NewVariable } from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import { showOutcome, succeeded } from '../common/flow_outcome';

const SHOWN_LENGTH = 50;

export function shortValue(value: string): string {
  return value.length > SHOWN_LENGTH ? `${value.slice(0, SHOWN_LENGTH)}...` : value;
}

interface Props {
  /** The variables read from the file; null while the dialog is closed. */
  variables: NewVariable[] | null;
  environmentId: string | null;
  onClose(): void;
}

export function DotenvImportDialog({ variables, environmentId, onClose }: Props) {
  const { message } = App.useApp();
  const [overwrite, setOverwrite] = useState(false);
  const [busy, setBusy] = useState(false);

  const close = () => {
    setOverwrite(false);
    onClose();
  };

  const submit = async () => {
    if (variables == null) return;
    setBusy(true);
    try {
      const outcome = await importDotenv(environmentId, variables, overwrite);
      showOutcome(message, outcome);
      if (succeeded(outcome)) close();
    } catch (error) {
      void message.error(errorText(error));
    } finally {
      setBusy(false);
    }
  };

  const count = variables?.length ?? 0;
  return (
    <Modal
      open={variables != null}
      title="Import Environment Variables"
      width={600}
      okText="Import"
      okButtonProps={{ loading: busy }}
      onOk={() => void submit()}
      onCancel={close}
    >
      <Typography.Paragraph>{`Found ${count} variables in the .env file:`}</Typography.Paragraph>
      <Table<NewVariable>
        size="small"
        rowKey="name"
        pagination={false}
        scroll={{ y: 240 }}
        dataSource={variables ?? []}
        columns={[
          { title: 'Variable', dataIndex: 'name', render: (name: string) => <Typography.Text strong>{name}</Typography.Text> },
          {
            title: 'Value',
            dataIndex: 'value',
            render: (value: string) => (
              <Tooltip title={value}>
                <Typography.Text>{shortValue(value)}</Typography.Text>
              </Tooltip>
            ),
          },
        ]}
      />
      <Space direction="vertical" style={{ marginTop: 16 }}>
        <Typography.Text strong>Overwrite existing variables with same name?</Typography.Text>
        <Button type={overwrite ? 'primary' : 'default'} aria-pressed={overwrite} onClick={() => setOverwrite((on) => !on)}>
          {overwrite ? 'Yes, overwrite' : 'No, skip duplicates'}
        </Button>
        <Typography.Text type="secondary">
          {overwrite ? 'Existing variables will be replaced with values from the .env file' : 'Only new variables will be added, existing ones will be kept unchanged'}
        </Typography.Text>
      </Space>
    </Modal>
  );
}
