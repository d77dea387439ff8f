import type { MessageInstance } from 'antd/es/message/interface';
import type { FlowOutcome } from '../../bridge/commands';

/** Shows the notice a host flow answered, at its level and with its exact text. */
export function showOutcome(message: MessageInstance, outcome: FlowOutcome): void {
  void message.open({ type: outcome.level, content: outcome.message });
}

export const succeeded = (outcome: FlowOutcome) => outcome.level === 'success' || outcome.level === 'info';
