import { useMemo, useState } from 'react';
import { App, Badge, Button, Card, Dropdown, Empty, Flex, Input, Modal, Space, Tag, Tooltip, Typography } from 'antd';
import { DeleteOutlined, ExportOutlined, SortAscendingOutlined, StarFilled, StarOutlined } from '@ant-design/icons';
import { errorText } from '../../bridge/host_ipc';
import { useAppSelector, useDispatch } from '../../state/hooks';
import type { BookmarkedRequest } from '../../state/types';
import { methodColor } from './method_color';

type SortKey = 'name' | 'lastUsed' | 'created';

export function FavoritesList({ onLoaded }: { onLoaded?: () => void }) {
  const saved = useAppSelector((s) => s.favorites.savedRequests);
  const dispatch = useDispatch();
  const { message } = App.useApp();
  const [sort, setSort] = useState<SortKey>('lastUsed');
  const [search, setSearch] = useState('');
  const [onlyFavorites, setOnlyFavorites] = useState(false);
  const [tag, setTag] = useState<string | null>(null);

  const tags = useMemo(() => [...new Set(saved.flatMap((r) => r.tags))].sort(), [saved]);
  const visible = useMemo(() => {
    const needle = search.toLowerCase();
    const list = saved.filter(
      (r) =>
        (!onlyFavorites || r.isFavorite) &&
        (tag == null || r.tags.includes(tag)) &&
        (needle === '' ||
          r.name.toLowerCase().includes(needle) ||
          (r.description ?? '').toLowerCase().includes(needle) ||
          r.request.url.toLowerCase().includes(needle)),
    );
    return list.sort((a, b) =>
      sort === 'name' ? a.name.localeCompare(b.name) : sort === 'created' ? b.createdAt - a.createdAt : b.lastUsed - a.lastUsed,
    );
  }, [saved, search, onlyFavorites, tag, sort]);
  const filtering = search !== '' || onlyFavorites || tag != null;
  const fail = (error: unknown) => void message.error(errorText(error));

  const load = async (item: BookmarkedRequest) => {
    try {
      await dispatch({ type: 'favorites/markRequestUsed', payload: item.id });
      await dispatch({ type: 'request/setRequest', payload: item.request });
      void message.success(`Loaded request: ${item.name}`);
      onLoaded?.();
    } catch (error) {
      fail(error);
    }
  };

  const remove = (item: BookmarkedRequest) =>
    Modal.confirm({
      title: 'Delete Request',
      content: `Are you sure you want to delete "${item.name}"?`,
      okText: 'Delete',
      okButtonProps: { danger: true },
      onOk: () =>
        dispatch({ type: 'favorites/deleteSavedRequest', payload: item.id })
          .then(() => void message.success(`Request "${item.name}" deleted`))
          .catch(fail),
    });

  return (
    <div className="favorites-list" data-testid="favorites-list">
      <Flex align="center" justify="space-between" gap={8}>
        <Typography.Title level={5} style={{ margin: 0 }}>
          {onlyFavorites ? 'Favorites' : 'Saved Requests'}
        </Typography.Title>
        <Dropdown
          menu={{
            selectable: true,
            selectedKeys: [sort],
            onClick: ({ key }) => setSort(key as SortKey),
            items: [
              { key: 'name', label: 'Sort by name' },
              { key: 'lastUsed', label: 'Sort by last used' },
              { key: 'created', label: 'Sort by created date' },
            ],
          }}
        >
          <Button size="small" aria-label="Sort" icon={<SortAscendingOutlined />} />
        </Dropdown>
      </Flex>
      <Space wrap style={{ margin: '8px 0' }}>
        <Input.Search allowClear placeholder="Search requests..." value={search} onChange={(e) => setSearch(e.target.value)} />
        <Badge count={saved.filter((r) => r.isFavorite).length} size="small">
          <Button type={onlyFavorites ? 'primary' : 'default'} icon={<StarOutlined />} onClick={() => setOnlyFavorites((v) => !v)}>
            Favorites
          </Button>
        </Badge>
      </Space>
      {tags.length > 0 && (
        <Space wrap style={{ marginBottom: 8 }}>
          <Button size="small" type={tag == null ? 'primary' : 'default'} onClick={() => setTag(null)}>
            All Tags
          </Button>
          {tags.map((t) => (
            <Button key={t} size="small" type={tag === t ? 'primary' : 'default'} onClick={() => setTag(t)}>
              {t}
            </Button>
          ))}
        </Space>
      )}
      {visible.length === 0 ? (
        <Empty description={filtering ? 'No requests match your filters' : 'No saved requests found'} />
      ) : (
        visible.map((item) => (
          <Card
            key={item.id}
            size="small"
            className="favorite-card"
            actions={[
              <Tooltip key="load" title="Load this request">
                <Button type="text" aria-label="Load this request" icon={<ExportOutlined />} onClick={() => void load(item)} />
              </Tooltip>,
              <Tooltip key="fav" title={item.isFavorite ? 'Remove from favorites' : 'Add to favorites'}>
                <Button
                  type="text"
                  aria-label={item.isFavorite ? 'Remove from favorites' : 'Add to favorites'}
                  icon={item.isFavorite ? <StarFilled style={{ color: '#fadb14' }} /> : <StarOutlined />}
                  onClick={() => void dispatch({ type: 'favorites/toggleFavorite', payload: item.id }).catch(fail)}
                />
              </Tooltip>,
              <Tooltip key="delete" title="Delete request">
                <Button type="text" danger aria-label="Delete request" icon={<DeleteOutlined />} onClick={() => remove(item)} />
              </Tooltip>,
            ]}
          >
            <Space>
              <Tag color={methodColor(item.request.method)}>{item.request.method}</Tag>
              <Typography.Text strong>{item.name}</Typography.Text>
              {item.isFavorite && <StarFilled style={{ color: '#fadb14' }} />}
            </Space>
            <Typography.Text ellipsis type="secondary" className="mono-text" style={{ display: 'block' }}>
              {item.request.url}
            </Typography.Text>
            {item.description && <Typography.Paragraph style={{ margin: 0 }}>{item.description}</Typography.Paragraph>}
            {item.tags.map((t) => (
              <Tag key={t} onClick={() => setTag(t)} style={{ cursor: 'pointer' }}>
                {t}
              </Tag>
            ))}
            <div>
              <Typography.Text type="secondary">Last used: {new Date(item.lastUsed).toLocaleString()}</Typography.Text>
            </div>
          </Card>
        ))
      )}
    </div>
  );
}
