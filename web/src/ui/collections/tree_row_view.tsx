import { memo, type CSSProperties, type DragEvent } from 'react';
import { Badge, Button, Checkbox, Dropdown, Tag, Tooltip, Typography } from 'antd';
import {
  CaretDownOutlined,
  CaretRightOutlined,
  FileTextOutlined,
  FolderOpenOutlined,
  FolderOutlined,
  MoreOutlined,
  PlusOutlined,
  StarFilled,
  StarOutlined,
} from '@ant-design/icons';
import { methodColor } from '../editor/method_color';
import { collectionMenu, nodeMenu } from './row_menus';
import type { TreeRow } from './tree_rows';
import type { PanelActions, Subject } from './use_panel_actions';
import type { Collection } from '../../state/types';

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
  actions: PanelActions;
  onSelectCollection(id: string, on: boolean): void;
  onToggle(row: TreeRow): void;
  onRowClick(row: TreeRow): void;
  onDragStart(row: TreeRow, event: DragEvent): void;
  onDragOver(row: TreeRow, event: DragEvent): void;
  onDrop(row: TreeRow, event: DragEvent): void;
  onDragEnd(): void;
}

const stop = (event: { stopPropagation(): void }) => event.stopPropagation();

function StarButton({ starred, onClick }: { starred: boolean; onClick(): void }) {
  const label = starred ? 'Remove from Favorites' : 'Add to Favorites';
  return (
    <Tooltip title={label}>
      <Button
        size="small"
        type="text"
        aria-label={label}
        className={starred ? 'tree-star is-starred' : 'tree-star'}
        icon={starred ? <StarFilled /> : <StarOutlined />}
        onClick={(event) => {
          stop(event);
          onClick();
        }}
      />
    </Tooltip>
  );
}

function MenuButton({ name, menu }: { name: string; menu: ReturnType<typeof nodeMenu> }) {
  return (
    <Dropdown menu={menu} trigger={['click']}>
      <Button size="small" type="text" aria-label={`Actions for ${name}`} icon={<MoreOutlined />} onClick={stop} />
    </Dropdown>
  );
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
          <Button
            size="small"
            type="text"
            aria-label={row.expanded ? 'Collapse' : 'Expand'}
            icon={row.expanded ? <CaretDownOutlined /> : <CaretRightOutlined />}
            onClick={(event) => {
              stop(event);
              props.onToggle(row);
            }}
          />
        )}
        <Tooltip title={collection.name} placement="topLeft">
          <Typography.Text strong ellipsis className="tree-name">
            {collection.name}
          </Typography.Text>
        </Tooltip>
        {count > 0 && <Badge count={count} size="small" overflowCount={9999} className="tree-count" color="#8c8c8c" />}
        <span className="tree-row-buttons">
          <StarButton starred={props.starred} onClick={() => actions.toggleStar(subject)} />
          <Tooltip title="Add Request">
            <Button
              size="small"
              type="text"
              aria-label="Add Request"
              icon={<PlusOutlined />}
              onClick={(event) => {
                stop(event);
                actions.addItem(collection.id, null, 'request');
              }}
            />
          </Tooltip>
          <MenuButton name={collection.name} menu={collectionMenu(subject, actions)} />
        </span>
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
          <span className="tree-toggle" aria-hidden>
            {row.expanded ? <CaretDownOutlined /> : <CaretRightOutlined />}
          </span>
          {row.expanded ? <FolderOpenOutlined /> : <FolderOutlined />}
        </>
      ) : (
        <>
          <FileTextOutlined className="tree-request-icon" />
          <Tag color={methodColor(row.node.request.method)} className="tree-method">
            {row.node.request.method}
          </Tag>
        </>
      )}
      <Typography.Text ellipsis className="tree-name">
        {row.node.name}
      </Typography.Text>
      <span className="tree-row-buttons">
        <StarButton starred={props.starred} onClick={() => actions.toggleStar(subject)} />
        <MenuButton name={row.node.name} menu={nodeMenu(subject, actions)} />
      </span>
    </div>
  );
});
