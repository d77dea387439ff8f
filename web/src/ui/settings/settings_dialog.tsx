import { Button, Modal, Tabs } from 'antd';
import { AboutTab } from './about_tab';
import { AppearanceTab } from './appearance_tab';
import { DataTab } from './data_tab';
import { GeneralTab } from './general_tab';
import { StorageTab } from './storage_tab';

export interface SettingsDialogProps {
  open: boolean;
  onClose: () => void;
}

/** Settings take effect at once through the store; there is nothing to apply. */
export function SettingsDialog({ open, onClose }: SettingsDialogProps) {
  return (
    <Modal
      open={open}
      title="Settings"
      width={600}
      onCancel={onClose}
      destroyOnHidden
      footer={<Button onClick={onClose}>Close</Button>}
    >
      <Tabs
        defaultActiveKey="about"
        items={[
          { key: 'about', label: 'About', children: <AboutTab /> },
          { key: 'appearance', label: 'Appearance', children: <AppearanceTab /> },
          { key: 'general', label: 'General', children: <GeneralTab /> },
          { key: 'storage', label: 'Storage', children: <StorageTab /> },
          { key: 'data', label: 'Data', children: <DataTab onClose={onClose} /> },
        ]}
      />
    </Modal>
  );
}
