import { memo, useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { Button, Empty, Typography } from 'antd';
import { moveOrCopyNode } from '../../bridge/commands';
import { useAppSelector } from '../../state/hooks';
import type { Collection } from '../../state/types';
import { keyIntent } from './tree_keys';
import { TreeRowView, rowHeight } from './tree_row_view';
import { isFolder, isWithin, visibleRows, type TreeRow } from './tree_rows';
import { useFlow } from './use_flow';
import { afterPaint } from '../common/after_paint';
import './collections.css';
import { usePanelActions, type Subject } from './use_panel_actions';

export interface CollectionsPanelProps {
  search: string;
  manage: boolean;
  selected: ReadonlySet<string>;
  onSelect(id: string, on: boolean): void;
}

const EMPTY: readonly string[] = [];

/** Where a dragged node would land: a collection's root or one of its folders. */
interface DropPlace {
  collectionId: string;
  folderId: string | null;
  rowKey: string;
}

interface Dragged {
  collectionId: string;
  parentId: string | null;
  row: Extract<TreeRow, { kind: 'folder' | 'request' }>;
}

function subjectOf(row: TreeRow, collection: Collection): Subject | null {
  if (row.kind === 'collection') return { kind: 'collection', collection, node: null };
  if (row.kind === 'empty') return null;
  return { kind: row.kind, collection, node: row.node };
}

const addTo = (set: ReadonlySet<string>, id: string) => (set.has(id) ? set : new Set(set).add(id));

/**
 * Every collection as a card with its tree; only the rows on screen are rendered. Memoised: the
 * sidebar renders it again with the same props on every key typed into its search box, before
 * the search text itself arrives.
 */
export const CollectionsPanel = memo(function CollectionsPanel({ search, manage, selected, onSelect }: CollectionsPanelProps) {
  const collections = useAppSelector((s) => s.collection.collections);
  const activeCollectionId = useAppSelector((s) => s.collection.activeCollectionId);
  const activeItemId = useAppSelector((s) => s.collection.activeItemId);
  const favorites = useAppSelector((s) => s.collection.favorites);
  const starredRequests = useAppSelector((s) => s.collectionView?.starredRequestIds ?? EMPTY);
  const flow = useFlow();

  const [expandedCollections, setExpandedCollections] = useState<ReadonlySet<string>>(() => new Set());
  const [expandedFolders, setExpandedFolders] = useState<ReadonlySet<string>>(() => new Set());
  const [focusKey, setFocusKey] = useState<string | null>(null);
  const [dropKey, setDropKey] = useState<string | null>(null);
  const [menuKey, setMenuKey] = useState<string | null>(null);
  const dragged = useRef<Dragged | null>(null);
  const scroller = useRef<HTMLDivElement | null>(null);

  // The active collection is always shown open.
  useEffect(() => {
    if (activeCollectionId != null) setExpandedCollections((set) => addTo(set, activeCollectionId));
  }, [activeCollectionId]);

  const expand = useCallback((key: string) => {
    if (key.startsWith('collection:')) setExpandedCollections((set) => addTo(set, key.slice('collection:'.length)));
    else setExpandedFolders((set) => addTo(set, key));
  }, []);

  const { actions, dialogs } = usePanelActions(expand);

  const rows = useMemo(
    () => visibleRows(collections, { collections: expandedCollections, folders: expandedFolders }, search),
    [collections, expandedCollections, expandedFolders, search],
  );
  const byId = useMemo(() => new Map(collections.map((c) => [c.id, c])), [collections]);
  const favoriteSet = useMemo(() => new Set(favorites), [favorites]);
  const starredSet = useMemo(() => new Set(starredRequests), [starredRequests]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => rowHeight(rows[index]!),
    getItemKey: (index) => rows[index]!.key,
    // A few rows beyond the edges: every mounted row is style and layout work when a folder opens.
    overscan: 4,
    // Until the list is laid out (and in tests without layout) a window's worth of rows shows.
    initialRect: { width: 300, height: 600 },
  });

  const toggle = useCallback((row: TreeRow) => {
    const flip = (set: ReadonlySet<string>, id: string) => {
      const next = new Set(set);
      if (!next.delete(id)) next.add(id);
      return next;
    };
    if (row.kind === 'collection') setExpandedCollections((set) => flip(set, row.collection.id));
    else if (row.kind === 'folder') setExpandedFolders((set) => flip(set, row.node.id));
  }, []);

  const setExpanded = (row: TreeRow, open: boolean) => {
    const change = (set: ReadonlySet<string>, id: string) => {
      if (set.has(id) === open) return set;
      const next = new Set(set);
      if (open) next.add(id);
      else next.delete(id);
      return next;
    };
    if (row.kind === 'collection') setExpandedCollections((set) => change(set, row.collection.id));
    else if (row.kind === 'folder') setExpandedFolders((set) => change(set, row.node.id));
  };

  const onRowClick = useCallback(
    (row: TreeRow) => {
      setFocusKey(row.key);
      if (row.kind === 'collection') {
        if (!manage) actions.open(row.collection.id, null);
        return;
      }
      if (row.kind === 'empty') return;
      if (row.kind === 'folder') {
        // The folder opens in the frame of the click; the host's two round trips for the
        // selection would otherwise come first.
        toggle(row);
        afterPaint(() => actions.open(row.collectionId, row.node));
        return;
      }
      actions.open(row.collectionId, row.node);
    },
    [actions, manage, toggle],
  );

  const focusIndex = Math.max(0, rows.findIndex((r) => r.key === focusKey));

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return; // keys typed into a row's own controls
    const intent = keyIntent(rows, focusIndex, event.key);
    if (intent == null) return;
    event.preventDefault();
    const collectionOf = (row: TreeRow) => byId.get(row.kind === 'collection' ? row.collection.id : row.collectionId);
    switch (intent.type) {
      case 'focus':
        setFocusKey(rows[intent.index]!.key);
        virtualizer.scrollToIndex(intent.index);
        break;
      case 'expand':
        setExpanded(intent.row, true);
        break;
      case 'collapse':
        setExpanded(intent.row, false);
        break;
      case 'open':
        if (intent.row.kind === 'collection') {
          toggle(intent.row);
          if (!manage) actions.open(intent.row.collection.id, null);
        } else onRowClick(intent.row);
        break;
      case 'rename':
      case 'delete': {
        const collection = collectionOf(intent.row);
        const subject = collection != null ? subjectOf(intent.row, collection) : null;
        if (subject == null) break;
        if (intent.type === 'rename') actions.edit(subject);
        else actions.askDelete(subject);
        break;
      }
    }
  };

  const onDragStart = useCallback((row: TreeRow, event: DragEvent) => {
    if (row.kind !== 'folder' && row.kind !== 'request') return;
    dragged.current = { collectionId: row.collectionId, parentId: row.parentId, row };
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setData('text/plain', row.node.name);
  }, []);

  /** Where the dragged node would go if dropped on the row, or null when it cannot go there. */
  const placeFor = useCallback((row: TreeRow): DropPlace | null => {
    const source = dragged.current;
    if (source == null || row.kind === 'empty') return null;
    const place: DropPlace =
      row.kind === 'collection'
        ? { collectionId: row.collection.id, folderId: null, rowKey: row.key }
        : row.kind === 'folder'
          ? { collectionId: row.collectionId, folderId: row.node.id, rowKey: row.key }
          : { collectionId: row.collectionId, folderId: row.parentId, rowKey: row.parentId ?? `collection:${row.collectionId}` };
    const sameCollection = place.collectionId === source.collectionId;
    // Dropped where it already is, or a folder into itself or its own subtree.
    if (sameCollection && place.folderId === source.parentId) return null;
    if (sameCollection && place.folderId != null && isFolder(source.row.node) && isWithin(source.row.node, place.folderId)) return null;
    return place;
  }, []);

  const onDragOver = useCallback(
    (row: TreeRow, event: DragEvent) => {
      const place = placeFor(row);
      if (place == null) {
        setDropKey(null);
        return;
      }
      event.preventDefault();
      event.dataTransfer.dropEffect = 'move';
      setDropKey(place.rowKey);
    },
    [placeFor],
  );

  const onDrop = useCallback(
    (row: TreeRow, event: DragEvent) => {
      const place = placeFor(row);
      const source = dragged.current;
      dragged.current = null;
      setDropKey(null);
      if (place == null || source == null) return;
      event.preventDefault();
      void flow(() =>
        moveOrCopyNode({
          operation: 'move',
          fromCollectionId: source.collectionId,
          nodeId: source.row.node.id,
          toCollectionId: place.collectionId,
          toFolderId: place.folderId,
        }),
      ).then((outcome) => {
        if (outcome?.level === 'success') expand(place.folderId ?? `collection:${place.collectionId}`);
      });
    },
    [expand, flow, placeFor],
  );

  const onDragEnd = useCallback(() => {
    dragged.current = null;
    setDropKey(null);
  }, []);

  if (rows.length === 0) {
    return (
      <div className="collections-panel">
        {search.trim() !== '' ? (
          <Typography.Text type="secondary">{`No collections matching "${search}"`}</Typography.Text>
        ) : (
          <Empty
            description={
              <>
                <Typography.Text strong>No collections yet</Typography.Text>
                <br />
                <Typography.Text type="secondary">Collections help you organize your API requests</Typography.Text>
              </>
            }
          >
            <Button type="primary" onClick={() => window.dispatchEvent(new Event('addCollection'))}>
              Create Collection
            </Button>
          </Empty>
        )}
        {dialogs}
      </div>
    );
  }

  const focused = rows[focusIndex];
  return (
    <div className="collections-panel">
      <div
        ref={scroller}
        className="collections-tree"
        role="tree"
        aria-label="Collections"
        tabIndex={0}
        aria-activedescendant={focused != null ? `tree-row-${focused.key}` : undefined}
        onKeyDown={onKeyDown}
        data-testid="collections-tree"
      >
        <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
          {virtualizer.getVirtualItems().map((item) => {
            const row = rows[item.index]!;
            const collectionId = row.kind === 'collection' ? row.collection.id : row.collectionId;
            const collection = byId.get(collectionId)!;
            const nodeId = row.kind === 'folder' || row.kind === 'request' ? row.node.id : null;
            const starred =
              row.kind === 'request' ? starredSet.has(row.node.id) : favoriteSet.has(nodeId ?? collectionId);
            return (
              <TreeRowView
                key={item.key}
                row={row}
                collection={collection}
                top={item.start}
                domId={`tree-row-${row.key}`}
                focused={item.index === focusIndex}
                activeItem={nodeId != null && nodeId === activeItemId}
                starred={starred}
                dropTarget={dropKey === row.key}
                manage={manage}
                selected={selected.has(collectionId)}
                menuOpen={menuKey === row.key}
                actions={actions}
                onMenu={setMenuKey}
                onSelectCollection={onSelect}
                onToggle={toggle}
                onRowClick={onRowClick}
                onDragStart={onDragStart}
                onDragOver={onDragOver}
                onDrop={onDrop}
                onDragEnd={onDragEnd}
              />
            );
          })}
        </div>
      </div>
      {dialogs}
    </div>
  );
});
