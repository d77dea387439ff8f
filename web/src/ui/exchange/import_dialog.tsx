import { useEffect, useRef, useState } from 'react';
import { Button, Modal, Tabs } from 'antd';
import { FolderOutlined } from '@ant-design/icons';
import { CollectionImportTab, type ImportResult } from './collection_import_tab';
import { EnvironmentImportTab } from './environment_import_tab';
import { FolderTab } from './folder_tab';

// Long enough to read the success message before the dialog goes.
const CLOSE_AFTER_MS = 1500;

interface Props {
  open: boolean;
  onClose(): void;
}

export function ImportDialog({ open, onClose }: Props) {
  const [tab, setTab] = useState('collection');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<ImportResult>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const close = () => {
    if (busy) return;
    clearTimeout(timer.current);
    setResult(null);
    onClose();
  };

  const closeSoon = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      setResult(null);
      onClose();
    }, CLOSE_AFTER_MS);
  };

  const shared = { busy, setBusy, result, setResult, onImported: closeSoon };
  return (
    <Modal
      open={open}
      title="Import"
      width={600}
      onCancel={close}
      closable={!busy}
      maskClosable={!busy}
      keyboard={!busy}
      destroyOnHidden
      footer={
        <Button onClick={close} disabled={busy}>
          Close
        </Button>
      }
    >
      <Tabs
        activeKey={tab}
        onChange={(key) => {
          if (busy) return;
          setResult(null);
          setTab(key);
        }}
        items={[
          { key: 'collection', label: 'Collection', children: <CollectionImportTab {...shared} /> },
          { key: 'environment', label: 'Environment', children: <EnvironmentImportTab {...shared} /> },
          {
            key: 'folder',
            label: (
              <span>
                <FolderOutlined /> Folder (Git)
              </span>
            ),
            children: <FolderTab kind="import" onClose={onClose} />,
          },
        ]}
      />
    </Modal>
  );
}
