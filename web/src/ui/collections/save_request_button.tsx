import { memo, useCallback, useState } from 'react';
import { App, Button, Tooltip } from 'antd';
import { SaveOutlined } from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch, useMirror } from '../../state/hooks';
import type { AppState } from '../../state/types';
import { SaveRequestDialog } from './save_request_dialog';

interface Props {
  /** Brings the store up to date with what the editor still holds locally (the URL being typed). */
  settle(): Promise<void>;
}

/**
 * The editor's save: a request opened from a collection is written back to it; any other
 * request is saved as a new one through the Save Request to Collection dialog.
 */
export const SaveRequestButton = memo(function SaveRequestButton({ settle }: Props) {
  const dispatch = useDispatch();
  const mirror = useMirror();
  const { message } = App.useApp();
  const source = useAppSelector((s) => s.request.sourceInfo);
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);

  const save = async () => {
    try {
      await settle();
      const state = mirror.getState() as AppState;
      const { sourceInfo, ...request } = state.request;
      if (sourceInfo == null) {
        setOpen(true);
        return;
      }
      if (!state.collection.collections.some((c) => c.id === sourceInfo.collectionId)) {
        await dispatch({ type: 'request/clearSourceInfo', payload: null });
        void message.warning('Collection was deleted. Please save to a new collection.');
        setOpen(true);
        return;
      }
      await dispatch({
        type: 'collection/updateRequest',
        payload: { collectionId: sourceInfo.collectionId, requestId: sourceInfo.requestId, name: sourceInfo.requestName, request },
      });
      void message.success(`Request "${sourceInfo.requestName}" updated successfully`);
    } catch (error) {
      void message.error(errorText(error));
    }
  };

  const tip = source != null ? `Save changes to "${source.requestName}"` : 'Save request to collection';
  return (
    <>
      <Tooltip title={tip}>
        <Button icon={<SaveOutlined />} aria-label={tip} onClick={() => void save()} data-testid="save-request-button" />
      </Tooltip>
      <SaveRequestDialog open={open} onClose={close} />
    </>
  );
});
