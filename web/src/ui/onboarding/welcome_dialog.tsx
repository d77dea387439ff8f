import type { ReactNode } from 'react';
import { Card, Col, Modal, Row, Tag, Typography } from 'antd';
import { BranchesOutlined, ExperimentOutlined, ImportOutlined, PlusOutlined } from '@ant-design/icons';

export type WelcomeChoice = 'examples' | 'postman' | 'git' | 'scratch';

interface WelcomeDialogProps {
  open: boolean;
  onChoose(choice: WelcomeChoice): void;
  onTour(): void;
  onClose(): void;
}

interface ChoiceCard {
  choice: WelcomeChoice;
  icon: ReactNode;
  title: string;
  text: string;
}

const CARDS: readonly ChoiceCard[] = [
  {
    choice: 'examples',
    icon: <ExperimentOutlined />,
    title: 'Explore Examples',
    text: 'Start with a pre-built collection using public APIs like JSONPlaceholder and HTTPBin.',
  },
  { choice: 'postman', icon: <ImportOutlined />, title: 'Import from Postman', text: 'Bring your existing Postman collections and environments.' },
  { choice: 'git', icon: <BranchesOutlined />, title: 'Import from Git', text: 'Load collections from a Git repository or exported folder.' },
  { choice: 'scratch', icon: <PlusOutlined />, title: 'Start from Scratch', text: 'Begin with an empty workspace and create your first collection.' },
];

export function WelcomeDialog({ open, onChoose, onTour, onClose }: WelcomeDialogProps) {
  return (
    <Modal open={open} footer={null} closable={false} maskClosable={false} width={680} centered onCancel={onClose} className="onboarding-welcome">
      <div className="welcome-head">
        <div className="welcome-wave" aria-hidden>
          👋
        </div>
        <Typography.Title level={3}>Welcome to Vorlent</Typography.Title>
        <Typography.Paragraph type="secondary">
          A local-first, Git-friendly API client. Your data stays on your machine, and you control how it&apos;s shared.
        </Typography.Paragraph>
      </div>
      <Row gutter={[16, 16]}>
        {CARDS.map((card) => {
          const recommended = card.choice === 'examples';
          return (
            <Col span={12} key={card.choice}>
              <Card
                hoverable
                role="button"
                tabIndex={0}
                aria-label={card.title}
                className={recommended ? 'welcome-card welcome-card-recommended' : 'welcome-card'}
                onClick={() => onChoose(card.choice)}
                onKeyDown={(event) => {
                  if (event.key === 'Enter' || event.key === ' ') {
                    event.preventDefault();
                    onChoose(card.choice);
                  }
                }}
              >
                <div className="welcome-card-icon">{card.icon}</div>
                <Typography.Text strong>{card.title}</Typography.Text>
                <Typography.Paragraph type="secondary" className="welcome-card-text">
                  {card.text}
                </Typography.Paragraph>
                {recommended ? <Tag color="blue">Recommended for new users</Tag> : null}
              </Card>
            </Col>
          );
        })}
      </Row>
      <div className="welcome-tour">
        <Typography.Link onClick={onTour}>Take a Quick Tour</Typography.Link>{' '}
        <Typography.Text type="secondary">(5 steps, ~2 min)</Typography.Text>
      </div>
    </Modal>
  );
}
