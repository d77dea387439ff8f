import { useCallback, useMemo, useState } from 'react';
import { App } from 'antd';
import { errorText } from '../../bridge/host_ipc';
import {
  addCollectionItem,
  deleteCollectionNode,
  duplicateSavedRequest,
  exportCheck,
  exportCollection,
  toggleCollectionStar,
} from '../../bridge/commands';
import { useDispatch } from '../../state/hooks';
import type { Collection, Folder, SavedRequest } from '../../state/types';
import { EditDialog, type NodeSubject } from './edit_dialog';
import { InfoDialog, type InfoSubject } from './info_dialog';
import { MoveCopyDialog, type MoveSubject } from './move_copy_dialog';
import { RunDialog } from '../runner/lazy_run_dialog';
import { saveExportedFile } from './save_exported_file';
import { SecretWarningDialog, type SecretWarning } from './secret_warning_dialog';
import type { NodeKind } from './tree_rows';
import { useFlow } from './use_flow';

export type ExportFormat = 'kestrine' | 'curl';

/** A collection, or a folder or request inside one. */
export interface Subject {
  kind: NodeKind;
  collection: Collection;
  node: Folder | SavedRequest | null;
}

interface PendingExport {
  collectionId: string;
  requestId: string | null;
  format: ExportFormat;
  warning: SecretWarning;
}

export interface PanelActions {
  addItem(collectionId: string, parentFolderId: string | null, kind: 'folder' | 'request'): void;
  toggleStar(subject: Subject): void;
  duplicate(collectionId: string, requestId: string): void;
  askDelete(subject: Subject): void;
  exportAs(subject: Subject, format: ExportFormat): void;
  edit(subject: Subject): void;
  info(subject: Subject): void;
  moveOrCopy(subject: Subject): void;
  run(collection: Collection): void;
  /** Makes the collection active, and the node (when given) its active item; a request opens in the editor. */
  open(collectionId: string, node: Folder | SavedRequest | null): void;
}

const nameOf = (subject: Subject) => subject.node?.name ?? subject.collection.name;

/**
 * The panel's commands and the dialogs they open. `onAdded` hears of a folder or collection
 * that got a new child, so the panel can show it open.
 */
export function usePanelActions(onAdded: (parentKey: string) => void) {
  const { message, modal } = App.useApp();
  const dispatch = useDispatch();
  const flow = useFlow();
  const [editing, setEditing] = useState<NodeSubject | null>(null);
  const [showing, setShowing] = useState<InfoSubject | null>(null);
  const [moving, setMoving] = useState<MoveSubject | null>(null);
  const [running, setRunning] = useState<Collection | null>(null);
  const [pendingExport, setPendingExport] = useState<PendingExport | null>(null);

  const runExport = useCallback(
    async (collectionId: string, requestId: string | null, format: ExportFormat) => {
      try {
        const file = await exportCollection(collectionId, requestId, format);
        if (await saveExportedFile(file)) void message.success(file.message);
      } catch (error) {
        void message.error(errorText(error));
      }
    },
    [message],
  );

  const actions = useMemo<PanelActions>(
    () => ({
      addItem(collectionId, parentFolderId, kind) {
        void flow(() => addCollectionItem(collectionId, parentFolderId, kind)).then((outcome) => {
          if (outcome?.level === 'success') onAdded(parentFolderId ?? `collection:${collectionId}`);
        });
      },
      toggleStar({ kind, collection, node }) {
        void flow(() => toggleCollectionStar(kind, collection.id, node?.id ?? null));
      },
      duplicate(collectionId, requestId) {
        void flow(() => duplicateSavedRequest(collectionId, requestId));
      },
      askDelete(subject) {
        const name = nameOf(subject);
        const content =
          subject.kind === 'collection'
            ? `Are you sure you want to delete the collection "${name}"? All requests and folders within it will be permanently deleted. This action cannot be undone.`
            : [
                `Are you sure you want to delete this ${subject.kind} "${name}"?`,
                subject.kind === 'folder' ? 'All requests and folders within it will also be deleted.' : null,
                'This action cannot be undone.',
              ]
                .filter((line) => line != null)
                .join(' ');
        modal.confirm({
          title: subject.kind === 'collection' ? 'Delete Collection' : `Delete ${subject.kind}`,
          content,
          okText: 'Delete',
          okButtonProps: { danger: true },
          cancelText: 'Cancel',
          onOk: () => flow(() => deleteCollectionNode(subject.collection.id, subject.node?.id ?? null)),
        });
      },
      exportAs(subject, format) {
        const requestId = subject.kind === 'request' ? subject.node!.id : null;
        void exportCheck(requestId != null ? { requestId } : { collectionId: subject.collection.id })
          .then((check) => {
            if (check.hasSensitiveData) {
              const warning: SecretWarning = { subject: requestId != null ? 'request' : 'collection', summary: check.summary };
              setPendingExport({ collectionId: subject.collection.id, requestId, format, warning });
            } else {
              return runExport(subject.collection.id, requestId, format);
            }
          })
          .catch((error: unknown) => void message.error(errorText(error)));
      },
      edit({ kind, collection, node }) {
        const described = node ?? collection;
        setEditing({
          kind,
          collectionId: collection.id,
          nodeId: node?.id ?? null,
          name: described.name,
          description: 'description' in described ? described.description : undefined,
        });
      },
      info({ kind, collection, node }) {
        const described = node ?? collection;
        setShowing({
          kind,
          id: described.id,
          name: described.name,
          description: 'description' in described ? described.description : undefined,
          itemCount: kind === 'collection' ? collection.items.length : undefined,
        });
      },
      moveOrCopy({ kind, collection, node }) {
        if (kind === 'collection' || node == null) return;
        setMoving({ kind, collectionId: collection.id, nodeId: node.id, name: node.name });
      },
      run(collection) {
        setRunning(collection);
      },
      open(collectionId, node) {
        const intents = [dispatch({ type: 'collection/setActiveCollection', payload: collectionId })];
        if (node != null) intents.push(dispatch({ type: 'collection/setActiveItem', payload: node.id }));
        if (node != null && 'request' in node) {
          intents.push(
            dispatch({
              type: 'request/loadRequestFromCollection',
              payload: { request: node.request, sourceInfo: { collectionId, requestId: node.id, requestName: node.name } },
            }),
          );
        }
        Promise.all(intents).catch((error: unknown) => void message.error(errorText(error)));
      },
    }),
    [dispatch, flow, message, modal, onAdded, runExport],
  );

  // Kept as the same element while none of them changes: the panel renders again on every key
  // typed into the search box, and closed dialogs need not.
  const dialogs = useMemo(
    () => (
      <>
        <EditDialog subject={editing} onClose={() => setEditing(null)} />
        <InfoDialog subject={showing} onClose={() => setShowing(null)} />
        <MoveCopyDialog subject={moving} onClose={() => setMoving(null)} />
        {running != null && <RunDialog collection={running} onClose={() => setRunning(null)} />}
        <SecretWarningDialog
          warning={pendingExport?.warning ?? null}
          onCancel={() => setPendingExport(null)}
          onExport={() => {
            const pending = pendingExport;
            setPendingExport(null);
            if (pending != null) void runExport(pending.collectionId, pending.requestId, pending.format);
          }}
        />
      </>
    ),
    [editing, showing, moving, running, pendingExport, runExport],
  );

  return { actions, dialogs };
}
