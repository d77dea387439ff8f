import { Alert, App, Button, Flex, Typography } from 'antd';
import { FolderOpenOutlined } from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { useDispatch } from '../../state/hooks';

const TEXTS = {
  import: {
    title: 'Import from Git / Version Control',
    intro: 'Import collections and environments from a folder previously exported for Git.',
    points: ['Imports all collection JSON files from the folder', 'Imports all environments from the environments subfolder'],
    note: 'Choose a folder containing collections and environments (e.g., from a Git repo)',
  },
  export: {
    title: 'Export for Git / Version Control',
    intro: 'Export all your collections and environments to a folder structure that you can commit to Git for version control and team collaboration.',
    points: ['Each collection saved as a separate JSON file', 'Environments saved in their own folder', 'Perfect for Git commits and team sharing'],
    note: 'Save your work to a Git-friendly folder structure',
  },
};

/** The Folder (Git) tabs: whole folders are the workspace manager's work, so they send the user there. */
export function FolderTab({ kind, onClose }: { kind: 'import' | 'export'; onClose(): void }) {
  const { message } = App.useApp();
  const dispatch = useDispatch();
  const texts = TEXTS[kind];
  const open = () => {
    onClose();
    void dispatch({ type: 'workspaceIntent/openModal' }).catch((e) => void message.error(errorText(e)));
  };
  return (
    <Flex vertical gap={12}>
      <Alert
        type="info"
        showIcon
        message={texts.title}
        description={
          <>
            <Typography.Paragraph style={{ marginBottom: 4 }}>{texts.intro}</Typography.Paragraph>
            <ul style={{ margin: 0, paddingLeft: 18 }}>
              {texts.points.map((point) => (
                <li key={point}>{point}</li>
              ))}
            </ul>
          </>
        }
      />
      <Button type="primary" icon={<FolderOpenOutlined />} onClick={open}>
        Open Workspace Manager
      </Button>
      <Typography.Text type="secondary">{texts.note}</Typography.Text>
    </Flex>
  );
}
