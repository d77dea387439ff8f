import { Alert, Button, List, Modal, Tag, Typography } from 'antd';
import { WarningOutlined } from '@ant-design/icons';
import type { MissingVariables } from './send_context';

export const OPEN_ENVIRONMENTS_EVENT = 'vorlent:open-environments-panel';

interface Props {
  missing: MissingVariables | null;
  onClose(): void;
}

export function MissingVariablesDialog({ missing, onClose }: Props) {
  // One line per name: the first place it was found is enough to go and fix it.
  const seen = new Set<string>();
  const rows = (missing?.unresolved ?? []).filter((item) => {
    if (seen.has(item.variable)) return false;
    seen.add(item.variable);
    return true;
  });
  const description =
    missing?.environmentName != null
      ? `These variables are not defined in the "${missing.environmentName}" environment.`
      : 'No environment is currently selected. Please select an environment or define these variables.';

  return (
    <Modal
      open={missing != null}
      width={500}
      onCancel={onClose}
      title={
        <span>
          <WarningOutlined style={{ color: '#faad14', marginRight: 8 }} />
          Missing Environment Variables
        </span>
      }
      footer={[
        <Button key="cancel" onClick={onClose}>
          Cancel
        </Button>,
        <Button
          key="set"
          type="primary"
          onClick={() => {
            onClose();
            window.dispatchEvent(new Event(OPEN_ENVIRONMENTS_EVENT));
          }}
        >
          Set Credentials
        </Button>,
      ]}
    >
      <Alert
        type="warning"
        showIcon
        message="Your request uses environment variables that don't have values set."
        description={description}
        style={{ marginBottom: 16 }}
      />
      <Typography.Title level={5}>Missing Variables</Typography.Title>
      <List
        bordered
        size="small"
        dataSource={rows}
        renderItem={(item) => (
          <List.Item>
            <Tag className="mono-tag">{`{{${item.variable}}}`}</Tag>
            <Typography.Text type="secondary">used in {item.location}</Typography.Text>
          </List.Item>
        )}
      />
      <Typography.Paragraph style={{ marginTop: 16 }}>
        Click <strong>"Set Credentials"</strong> to open the Environments panel where you can add values for these
        variables.
      </Typography.Paragraph>
    </Modal>
  );
}
