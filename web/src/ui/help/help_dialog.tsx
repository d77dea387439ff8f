import { useEffect, useRef, useState } from 'react';
import { Button, Collapse, Empty, Flex, Input, Modal, Space, Tag, Tooltip, Typography, type InputRef } from 'antd';
import {
  ApiOutlined,
  BugOutlined,
  FolderOutlined,
  GlobalOutlined,
  QuestionCircleOutlined,
  RocketOutlined,
  SearchOutlined,
  SettingOutlined,
} from '@ant-design/icons';
import type { ReactNode } from 'react';
import { DOCS_URL, openLink, PRODUCT_NAME, PRODUCT_VERSION, SUPPORT_MAIL, WEBSITE_URL } from '../settings/links';
import { CATEGORY_LABELS, searchHelp, type HelpCategory } from './help_entries';
import { NetworkDiagnostics } from './network_diagnostics';
import './help.css';

const CATEGORY_ICONS: Record<HelpCategory, ReactNode> = {
  basics: <RocketOutlined />,
  variables: <SettingOutlined />,
  collections: <FolderOutlined />,
  advanced: <ApiOutlined />,
};

export interface HelpDialogProps {
  open: boolean;
  onClose: () => void;
  /** Starts the quick tour; without one the tour button is not offered. */
  onStartTour?: (() => void) | undefined;
}

export function HelpDialog({ open, onClose, onStartTour }: HelpDialogProps) {
  const [search, setSearch] = useState('');
  const [diagnosticsShown, setDiagnosticsShown] = useState(false);
  const searchBox = useRef<InputRef>(null);
  const groups = searchHelp(search);

  useEffect(() => {
    if (open) searchBox.current?.focus();
  }, [open]);

  return (
    <Modal
      open={open}
      title={
        <Space>
          <QuestionCircleOutlined />
          Help
        </Space>
      }
      width={600}
      footer={null}
      onCancel={onClose}
      afterOpenChange={(visible) => visible && searchBox.current?.focus()}
    >
      <Flex vertical gap={12}>
        <Input
          ref={searchBox}
          allowClear
          prefix={<SearchOutlined />}
          placeholder="Search help... (e.g., 'variables', 'headers', 'save')"
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          aria-label="Search help"
        />
        <div className="help-entries">
          {groups.length === 0 ? (
            <Empty
              image={Empty.PRESENTED_IMAGE_SIMPLE}
              description={
                <Flex vertical>
                  <Typography.Text>No results for &quot;{search}&quot;</Typography.Text>
                  <Typography.Text type="secondary">
                    Try different keywords like &quot;send&quot;, &quot;variable&quot;, or &quot;collection&quot;
                  </Typography.Text>
                </Flex>
              }
            />
          ) : (
            groups.map((group) => (
              <div key={group.category} className="help-group">
                <Typography.Text strong>
                  <Space size={6}>
                    {CATEGORY_ICONS[group.category]}
                    {CATEGORY_LABELS[group.category]}
                  </Space>
                </Typography.Text>
                <Collapse
                  size="small"
                  items={group.entries.map((entry) => ({
                    key: entry.id,
                    label: entry.question,
                    children: <Typography.Paragraph style={{ margin: 0 }}>{entry.answer}</Typography.Paragraph>,
                  }))}
                />
              </div>
            ))
          )}
        </div>
        {search === '' && !diagnosticsShown && (
          <Flex vertical gap={8}>
            {onStartTour && (
              <Button
                block
                onClick={() => {
                  onClose();
                  onStartTour();
                }}
              >
                🎯 Take a Quick Tour (5 steps)
              </Button>
            )}
            <Typography.Link onClick={() => openLink(DOCS_URL)}>View Full Documentation</Typography.Link>
            <div className="help-tips">
              <Typography.Text strong>Quick Tips</Typography.Text>
              <Flex wrap gap={6} style={{ marginTop: 6 }}>
                <Tag>
                  <Typography.Text code>{'{{variable}}'}</Typography.Text> for dynamic values
                </Tag>
                <Tag>Right-click response to save values</Tag>
                <Tag>Cmd+Enter to send request</Tag>
              </Flex>
            </div>
          </Flex>
        )}
        <Typography.Link onClick={() => setDiagnosticsShown((shown) => !shown)}>
          {diagnosticsShown ? 'Hide Diagnostics' : 'Run Diagnostics'}
        </Typography.Link>
        {diagnosticsShown && <NetworkDiagnostics />}
        <Flex justify="space-between" align="center" className="help-footer">
          <Space size={6}>
            <Typography.Text strong>{PRODUCT_NAME}</Typography.Text>
            <Typography.Text type="secondary">{PRODUCT_VERSION}</Typography.Text>
            <Typography.Text type="secondary">By Travenna</Typography.Text>
          </Space>
          <Space size={2}>
            <Tooltip title="Website">
              <Button type="text" size="small" aria-label="Website" icon={<GlobalOutlined />} onClick={() => openLink(WEBSITE_URL)} />
            </Tooltip>
            <Tooltip title="Report an Issue">
              <Button
                type="text"
                size="small"
                aria-label="Report an Issue"
                icon={<BugOutlined />}
                onClick={() => openLink(SUPPORT_MAIL)}
              />
            </Tooltip>
          </Space>
        </Flex>
      </Flex>
    </Modal>
  );
}

/**
 * The quick tour's starter, when the onboarding around the layout offers one on the page's
 * window; nothing otherwise, and the help dialog then leaves the tour button out.
 */
export function pageTourStarter(): (() => void) | undefined {
  const starter = (window as { showTour?: unknown }).showTour;
  return typeof starter === 'function' ? () => (starter as () => void)() : undefined;
}
