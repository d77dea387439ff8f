import { Button, Card, Col, Flex, Row, Space, Typography } from 'antd';
import { BugOutlined, GlobalOutlined, ThunderboltFilled } from '@ant-design/icons';
import { openLink, PRODUCT_NAME, PRODUCT_VERSION, SUPPORT_MAIL, WEBSITE_URL } from './links';

const FEATURES: Array<[string, string]> = [
  ['Local-First', 'Your data stays on your machine. No account required.'],
  ['Git-Friendly', 'Sync collections to filesystem. Version control your APIs.'],
  ['Secure by Design', 'Secret detection on export. Native TLS. No telemetry.'],
  ['Privacy-First', 'Zero tracking. Zero analytics. Your APIs, your business.'],
  ['Lightweight', 'Starts in a blink and keeps a small footprint.'],
  ['Interoperable', 'Import from Postman, OpenAPI, and cURL.'],
];

export function AboutTab() {
  return (
    <Flex vertical align="center" gap={12}>
      <ThunderboltFilled style={{ fontSize: 56, color: '#1890ff' }} aria-hidden />
      <Typography.Title level={3} style={{ margin: 0 }}>
        {PRODUCT_NAME}
      </Typography.Title>
      <Typography.Text type="secondary">{PRODUCT_VERSION}</Typography.Text>
      <Typography.Paragraph style={{ margin: 0 }}>The API client that respects your data and workflow.</Typography.Paragraph>
      <Row gutter={[12, 12]} style={{ width: '100%' }}>
        {FEATURES.map(([title, line]) => (
          <Col span={12} key={title}>
            <Card size="small" style={{ height: '100%' }}>
              <Typography.Text strong>{title}</Typography.Text>
              <br />
              <Typography.Text type="secondary" style={{ fontSize: 12 }}>
                {line}
              </Typography.Text>
            </Card>
          </Col>
        ))}
      </Row>
      <Space>
        <Button size="small" icon={<GlobalOutlined />} onClick={() => openLink(WEBSITE_URL)}>
          Website
        </Button>
        <Button size="small" icon={<BugOutlined />} onClick={() => openLink(SUPPORT_MAIL)}>
          Report an Issue
        </Button>
      </Space>
    </Flex>
  );
}
