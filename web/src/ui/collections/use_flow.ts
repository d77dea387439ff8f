import { useCallback } from 'react';
import { App } from 'antd';
import { errorText } from '../../bridge/host_ipc';
import type { FlowOutcome } from '../../bridge/commands';

/**
 * Runs a host flow and shows its notice at its level. Answers the outcome, or null when the
 * call itself failed (that failure is shown as an error).
 */
export function useFlow() {
  const { message } = App.useApp();
  return useCallback(
    async (run: () => Promise<FlowOutcome>): Promise<FlowOutcome | null> => {
      try {
        const outcome = await run();
        // A flow that changed something quietly (a star) may answer no text.
        if (outcome.message !== '') void message.open({ type: outcome.level, content: outcome.message });
        return outcome;
      } catch (error) {
        void message.error(errorText(error));
        return null;
      }
    },
    [message],
  );
}
