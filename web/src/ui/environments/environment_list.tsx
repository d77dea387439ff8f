import { Button, Card, Checkbox, Empty, Flex, Tooltip, Typography } from 'antd';
import { CheckCircleFilled, DeleteOutlined, EditOutlined, EnvironmentOutlined, PlusOutlined } from '@ant-design/icons';
import type { Environment } from '../../state/types';

interface Props {
  environments: Environment[];
  activeId: string | null;
  search: string;
  manage: boolean;
  selected: Set<string>;
  onSelect(id: string, on: boolean): void;
  onActivate(id: string): void;
  onNew(name: string): void;
  onEdit(environment: Environment): void;
  onDelete(environment: Environment): void;
}

/** The Environments tab: one card per environment. */
export function EnvironmentList(props: Props) {
  const { environments, activeId, search, manage, selected } = props;
  const count = environments.length;
  const needle = search.trim().toLowerCase();
  const shown = needle === '' ? environments : environments.filter((e) => e.name.toLowerCase().includes(needle));

  if (count === 0) {
    return (
      <Empty image={Empty.PRESENTED_IMAGE_SIMPLE} description="No environments created yet">
        <Button type="primary" icon={<PlusOutlined />} onClick={() => props.onNew('New Environment')}>
          Create First Environment
        </Button>
      </Empty>
    );
  }

  return (
    <Flex vertical gap={8} data-testid="environment-list">
      <Flex align="center" justify="space-between">
        <Typography.Text type="secondary">{`${count} Environment${count === 1 ? '' : 's'}`}</Typography.Text>
        <Button size="small" icon={<PlusOutlined />} onClick={() => props.onNew(`Environment ${count + 1}`)}>
          New
        </Button>
      </Flex>
      {shown.length === 0 && <Typography.Text type="secondary">{`No environments matching "${search}"`}</Typography.Text>}
      {shown.map((env) => {
        const active = env.id === activeId;
        const variables = Object.keys(env.variables).length;
        const click = () => (manage ? props.onSelect(env.id, !selected.has(env.id)) : props.onActivate(env.id));
        return (
          <Card
            key={env.id}
            size="small"
            hoverable
            className={`environment-card${active ? ' is-active' : ''}`}
            data-testid="environment-card"
            role="button"
            tabIndex={0}
            aria-label={env.name}
            aria-current={active || undefined}
            onClick={click}
            onKeyDown={(e) => {
              if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
                e.preventDefault();
                click();
              }
            }}
          >
            <Flex align="center" gap={8}>
              {manage && (
                <Checkbox
                  checked={selected.has(env.id)}
                  aria-label={`Select ${env.name}`}
                  onClick={(e) => e.stopPropagation()}
                  onChange={(e) => props.onSelect(env.id, e.target.checked)}
                />
              )}
              {active ? <CheckCircleFilled className="environment-active-icon" /> : <EnvironmentOutlined />}
              <Flex vertical style={{ flex: 1, minWidth: 0 }}>
                <Typography.Text strong={active} ellipsis>
                  {env.name}
                </Typography.Text>
                <Typography.Text type="secondary" style={{ fontSize: 12 }}>{`${variables} variables`}</Typography.Text>
              </Flex>
              {!manage && (
                <Flex gap={2} onClick={(e) => e.stopPropagation()}>
                  <Tooltip title={active ? 'Active Environment' : 'Set as Active'}>
                    <Button size="small" type={active ? 'primary' : 'default'} onClick={() => props.onActivate(env.id)}>
                      {active ? 'Active' : 'Set Active'}
                    </Button>
                  </Tooltip>
                  <Tooltip title="Edit Environment">
                    <Button size="small" type="text" aria-label="Edit Environment" icon={<EditOutlined />} onClick={() => props.onEdit(env)} />
                  </Tooltip>
                  <Tooltip title="Delete Environment">
                    <Button size="small" type="text" danger aria-label="Delete Environment" icon={<DeleteOutlined />} onClick={() => props.onDelete(env)} />
                  </Tooltip>
                </Flex>
              )}
            </Flex>
          </Card>
        );
      })}
    </Flex>
  );
}
