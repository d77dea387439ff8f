import { useState } from 'react';
import { Button, Flex, Modal, Progress, Typography } from 'antd';
import { TOUR_STEPS } from './tour_steps';

interface TourDialogProps {
  open: boolean;
  /** Closed without finishing: the tour is not marked as seen. */
  onClose(): void;
  /** "Get Started" on the last step, or "Skip Tour" on the first. */
  onComplete(): void;
}

export function TourDialog({ open, onClose, onComplete }: TourDialogProps) {
  const [at, setAt] = useState(0);
  const step = TOUR_STEPS[at]!;
  const last = at === TOUR_STEPS.length - 1;
  const total = TOUR_STEPS.length;

  const finish = () => {
    onComplete();
    setAt(0);
  };
  const close = () => {
    onClose();
    setAt(0);
  };

  return (
    <Modal
      open={open}
      title="Quick Tour"
      width={520}
      centered
      onCancel={close}
      className="onboarding-tour"
      footer={
        <Flex justify="space-between">
          {at === 0 ? <Button onClick={finish}>Skip Tour</Button> : <Button onClick={() => setAt(at - 1)}>Previous</Button>}
          <Button type="primary" onClick={last ? finish : () => setAt(at + 1)} autoFocus>
            {last ? 'Get Started' : 'Next'}
          </Button>
        </Flex>
      }
    >
      <div className="tour-step" data-step={step.id}>
        <Typography.Text type="secondary">
          Step {at + 1} of {total}
        </Typography.Text>
        <Progress percent={((at + 1) / total) * 100} showInfo={false} size="small" />
        <div className="tour-icon" aria-hidden>
          {step.icon}
        </div>
        <Typography.Title level={4} className="tour-title">
          {step.title}
        </Typography.Title>
        <Typography.Paragraph type="secondary">{step.description}</Typography.Paragraph>
        <ul className="tour-details">
          {step.details.map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
        {step.codeExample != null ? <pre className="tour-code">{step.codeExample}</pre> : null}
        {step.tip != null ? (
          <div className="tour-tip">
            <Typography.Text strong>Tip:</Typography.Text> {step.tip}
          </div>
        ) : null}
      </div>
    </Modal>
  );
}
