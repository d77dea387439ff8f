import { memo, type CSSProperties, type DragEvent } from 'react';
import { Button, Checkbox, Dropdown, Typography, type MenuProps } from 'antd';
import { methodColor } from '../editor/method_color';
import { collectionMenu, nodeMenu } from './row_menus';
import type { TreeRow } from './tree_rows';
import type { PanelActions, Subject } from './use_panel_actions';
import type { Collection } from '../../state/types';

// A row is a handful of plain elements with its icons drawn by CSS: opening a folder mounts a
// screenful of rows at once, and the heavier widgets (tooltips, dropdowns, styled buttons, icon
// components) took most of that time. The menu's dropdown is mounted only for the row whose
// menu is open.

export const COLLECTION_ROW_HEIGHT = 40;
export const NODE_ROW_HEIGHT = 30;
// The note and its two buttons do not fit one line of a sidebar of usual width.
export const EMPTY_ROW_HEIGHT = 48;
const INDENT = 16;

export function rowHeight(row: TreeRow): number {
  if (row.kind === 'collection') return COLLECTION_ROW_HEIGHT;
  return row.kind === 'empty' ? EMPTY_ROW_HEIGHT : NODE_ROW_HEIGHT;
}

export interface RowViewProps {
  row: TreeRow;
  collection: Collection;
  /** Offset from the top of the list, in pixels. */
  top: number;
  domId: string;
  focused: boolean;
  activeItem: boolean;
  starred: boolean;
  dropTarget: boolean;
  manage: boolean;
  selected: boolean;
  /** The row's menu is open. */
  menuOpen: boolean;
  actions: PanelActions;
  onSelectCollection(id: string, on: boolean): void;
  onToggle(row: TreeRow): void;
  onRowClick(row: TreeRow): void;
  /** Opens the menu of the row with that key, or closes the open one (null). */
  onMenu(rowKey: string | null): void;
  onDragStart(row: TreeRow, event: DragEvent): void;
  onDragOver(row: TreeRow, event: DragEvent): void;
  onDrop(row: TreeRow, event: DragEvent): void;
  onDragEnd(): void;
}

const stop = (event: { stopPropagation(): void }) => event.stopPropagation();

/** A button showing one of the icons of collections.css (`icon` names its class). */
function IconButton({ label, icon, className, onClick }: { label: string; icon: string; className?: string; onClick(): void }) {
  return (
    <button
      type="button"
      className={`tree-icon-button icon-${icon}${className == null ? '' : ` ${className}`}`}
      aria-label={label}
      title={label}
      onClick={(event) => {
        stop(event);
        onClick();
      }}
    />
  );
}

const Icon = ({ name }: { name: string }) => <span className={`tree-icon icon-${name}`} aria-hidden />;

function StarButton({ starred, onClick }: { starred: boolean; onClick(): void }) {
  return (
    <IconButton
      label={starred ? 'Remove from Favorites' : 'Add to Favorites'}
      className={starred ? 'tree-star is-starred' : 'tree-star'}
      icon={starred ? 'star-filled' : 'star'}
      onClick={onClick}
    />
  );
}

interface MenuButtonProps {
  name: string;
  rowKey: string;
  open: boolean;
  menu(): MenuProps;
  onMenu(rowKey: string | null): void;
}

function MenuButton({ name, rowKey, open, menu, onMenu }: MenuButtonProps) {
  const button = <IconButton label={`Actions for ${name}`} icon="more" onClick={() => onMenu(open ? null : rowKey)} />;
  if (!open) return button;
  const { onClick, ...rest } = menu();
  return (
    <Dropdown
      open
      trigger={['click']}
      onOpenChange={(next) => {
        if (!next) onMenu(null);
      }}
      menu={{
        ...rest,
        onClick: (info) => {
          onMenu(null);
          onClick?.(info);
        },
      }}
    >
      {button}
    </Dropdown>
  );
}

/**
 * The panel builds new row objects whenever the list changes (a folder opens, a key is typed);
 * a row that shows the same node the same way need not render again.
 */
function sameRow(a: TreeRow, b: TreeRow): boolean {
  if (a === b) return true;
  if (a.kind !== b.kind || a.key !== b.key || a.depth !== b.depth) return false;
  switch (a.kind) {
    case 'collection':
      return b.kind === 'collection' && a.collection === b.collection && a.expanded === b.expanded;
    case 'folder':
      return b.kind === 'folder' && a.node === b.node && a.expanded === b.expanded && a.collectionId === b.collectionId && a.parentId === b.parentId;
    case 'request':
      return b.kind === 'request' && a.node === b.node && a.collectionId === b.collectionId && a.parentId === b.parentId;
    case 'empty':
      return b.kind === 'empty' && a.collectionId === b.collectionId;
  }
}

function sameProps(a: RowViewProps, b: RowViewProps): boolean {
  for (const key of Object.keys(a) as Array<keyof RowViewProps>) {
    if (key === 'row' ? !sameRow(a.row, b.row) : a[key] !== b[key]) return false;
  }
  return true;
}

/** One line of the collections tree: a card header, a folder, a request, or an empty card's note. */
export const TreeRowView = memo(function TreeRowView(props: RowViewProps) {
  const { row, collection, actions, focused, dropTarget } = props;
  const style: CSSProperties = { transform: `translateY(${props.top}px)`, height: rowHeight(row) };
  const classes = ['tree-row', `tree-row-${row.kind}`];
  if (focused) classes.push('is-focused');
  if (props.activeItem) classes.push('is-active');
  if (dropTarget) classes.push('is-drop-target');

  if (row.kind === 'empty') {
    return (
      <div style={style} className={classes.join(' ')} id={props.domId} role="treeitem" aria-level={2} aria-selected={focused}>
        <Typography.Text type="secondary" className="tree-empty-text">
          No requests in this collection
        </Typography.Text>
        <Button size="small" type="link" onClick={() => actions.addItem(collection.id, null, 'request')}>
          Add Request
        </Button>
        <Button size="small" type="link" onClick={() => actions.addItem(collection.id, null, 'folder')}>
          Add Folder
        </Button>
      </div>
    );
  }

  const drag = {
    onDragOver: (event: DragEvent) => props.onDragOver(row, event),
    onDrop: (event: DragEvent) => props.onDrop(row, event),
  };

  if (row.kind === 'collection') {
    const subject: Subject = { kind: 'collection', collection, node: null };
    const count = collection.items.length;
    return (
      <div
        style={style}
        className={classes.join(' ')}
        id={props.domId}
        role="treeitem"
        aria-level={1}
        aria-expanded={row.expanded}
        aria-selected={focused}
        aria-label={collection.name}
        data-testid="collection-row"
        onClick={() => props.onRowClick(row)}
        {...drag}
      >
        {props.manage ? (
          <Checkbox
            checked={props.selected}
            aria-label={`Select ${collection.name}`}
            onClick={stop}
            onChange={(e) => props.onSelectCollection(collection.id, e.target.checked)}
          />
        ) : (
          <IconButton label={row.expanded ? 'Collapse' : 'Expand'} icon={row.expanded ? 'caret-down' : 'caret-right'} onClick={() => props.onToggle(row)} />
        )}
        <span className="tree-name is-strong" title={collection.name}>
          {collection.name}
        </span>
        {count > 0 && <span className="tree-count">{count > 9999 ? '9999+' : count}</span>}
        <IconButton label="Run Collection" icon="play" onClick={() => actions.run(collection)} />
        <StarButton starred={props.starred} onClick={() => actions.toggleStar(subject)} />
        <IconButton label="Add Request" icon="plus" onClick={() => actions.addItem(collection.id, null, 'request')} />
        <MenuButton name={collection.name} rowKey={row.key} open={props.menuOpen} onMenu={props.onMenu} menu={() => collectionMenu(subject, actions)} />
      </div>
    );
  }

  const subject: Subject = { kind: row.kind, collection, node: row.node };
  const folder = row.kind === 'folder';
  return (
    <div
      style={{ ...style, paddingLeft: row.depth * INDENT }}
      className={classes.join(' ')}
      id={props.domId}
      role="treeitem"
      aria-level={row.depth + 1}
      aria-expanded={folder ? row.expanded : undefined}
      aria-selected={focused}
      aria-label={row.node.name}
      draggable
      onDragStart={(event) => props.onDragStart(row, event)}
      onDragEnd={props.onDragEnd}
      onClick={() => props.onRowClick(row)}
      {...drag}
    >
      {folder ? (
        <>
          <Icon name={row.expanded ? 'caret-down' : 'caret-right'} />
          <Icon name={row.expanded ? 'folder-open' : 'folder'} />
        </>
      ) : (
        <>
          <Icon name="file" />
          <span className="tree-method" style={{ background: methodColor(row.node.request.method) }}>
            {row.node.request.method}
          </span>
        </>
      )}
      <span className="tree-name">{row.node.name}</span>
      <StarButton starred={props.starred} onClick={() => actions.toggleStar(subject)} />
      <MenuButton name={row.node.name} rowKey={row.key} open={props.menuOpen} onMenu={props.onMenu} menu={() => nodeMenu(subject, actions)} />
    </div>
  );
}, sameProps);
