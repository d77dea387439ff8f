import { useEffect, useMemo, useState } from 'react';
import { Alert, Form, Input, Modal, Select, TreeSelect, Typography } from 'antd';
import { SaveOutlined } from '@ant-design/icons';
import { saveRequestToCollection } from '../../bridge/commands';
import { useAppSelector } from '../../state/hooks';
import { allKeys, folderTree, ROOT_KEY } from './folder_tree_data';
import { useFlow } from './use_flow';

const NEW_COLLECTION_NAME = 'My Collection';

/** Stores the edited request as a new saved request and links the editor to it. */
export function SaveRequestDialog({ open, onClose }: { open: boolean; onClose(): void }) {
  const collections = useAppSelector((s) => s.collection.collections);
  const method = useAppSelector((s) => s.request.method);
  const url = useAppSelector((s) => s.request.url);
  const suggested = useAppSelector((s) => s.requestView.suggestedSaveName);
  const flow = useFlow();
  const [name, setName] = useState('');
  const [collectionId, setCollectionId] = useState<string | null>(null);
  const [folder, setFolder] = useState<string>(ROOT_KEY);
  const [newCollection, setNewCollection] = useState(NEW_COLLECTION_NAME);
  const [busy, setBusy] = useState(false);

  // Each opening starts afresh: the suggestion for the request as it is now, the first collection.
  useEffect(() => {
    if (!open) return;
    setName(suggested);
    setCollectionId(collections[0]?.id ?? null);
    setFolder(ROOT_KEY);
    setNewCollection(NEW_COLLECTION_NAME);
    // Only the opening resets the fields; later changes of the state must not undo typing.
  }, [open]);

  const hasUrl = url.trim() !== '';
  const hasCollections = collections.length > 0;
  const chosen = collections.find((c) => c.id === collectionId);
  const treeData = useMemo(() => (chosen != null ? folderTree(chosen) : []), [chosen]);
  const canSave = hasUrl && (hasCollections ? collectionId != null : newCollection.trim() !== '');

  const submit = async () => {
    if (!canSave || busy) return;
    setBusy(true);
    const outcome = await flow(() =>
      saveRequestToCollection({
        name,
        collectionId: hasCollections ? collectionId : null,
        folderId: folder === ROOT_KEY ? null : folder,
        newCollectionName: newCollection,
      }),
    );
    setBusy(false);
    if (outcome?.level === 'success') onClose();
  };

  return (
    <Modal
      open={open}
      width={480}
      title={
        <span>
          <SaveOutlined style={{ marginRight: 8 }} />
          Save Request to Collection
        </span>
      }
      okText="Save"
      okButtonProps={{ disabled: !canSave }}
      confirmLoading={busy}
      onOk={() => void submit()}
      onCancel={onClose}
      destroyOnHidden
    >
      {!hasUrl ? (
        <Alert type="warning" showIcon message="Cannot save a request without a URL. Please enter a URL first." />
      ) : (
        <Form layout="vertical">
          <Form.Item label="Request Name" htmlFor="save-request-name">
            <Input
              id="save-request-name"
              autoFocus
              placeholder="Enter request name"
              value={name}
              onChange={(e) => setName(e.target.value)}
              onPressEnter={() => void submit()}
            />
          </Form.Item>
          {hasCollections ? (
            <>
              <Form.Item label="Collection" htmlFor="save-request-collection">
                <Select
                  id="save-request-collection"
                  placeholder="Select collection"
                  value={collectionId}
                  onChange={(id: string) => {
                    setCollectionId(id);
                    setFolder(ROOT_KEY);
                  }}
                  options={collections.map((c) => ({ value: c.id, label: c.name }))}
                />
              </Form.Item>
              <Form.Item label="Folder (optional)" extra="Select a folder or leave at root to save at collection level" htmlFor="save-request-folder">
                <TreeSelect
                  id="save-request-folder"
                  key={collectionId ?? ''}
                  placeholder="Select folder"
                  disabled={collectionId == null}
                  value={folder}
                  onChange={(value: string) => setFolder(value)}
                  treeData={treeData}
                  treeDefaultExpandedKeys={allKeys(treeData)}
                />
              </Form.Item>
            </>
          ) : (
            <Form.Item label="Collection" extra="A new collection will be created when you save" htmlFor="save-request-new-collection">
              <Input
                id="save-request-new-collection"
                placeholder="Enter collection name"
                value={newCollection}
                onChange={(e) => setNewCollection(e.target.value)}
              />
            </Form.Item>
          )}
        </Form>
      )}
      <Typography.Text type="secondary">
        Request: <Typography.Text code>{method}</Typography.Text> {hasUrl ? url : '(no URL)'}
      </Typography.Text>
    </Modal>
  );
}
