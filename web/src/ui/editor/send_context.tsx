import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from 'react';
import { App } from 'antd';
import {
  cancelCurrentRequest,
  sendCurrentRequest,
  type SendOutcome,
  type UnresolvedVariable,
} from '../../bridge/commands';
import { errorText } from '../../bridge/host_ipc';
import type { ResponseRecord } from '../../state/types';

export interface MissingVariables {
  unresolved: UnresolvedVariable[];
  environmentName: string | null;
}

export interface SendState {
  loading: boolean;
  /** The response on display; not in the store, like the rest of the send's view state. */
  response: ResponseRecord | null;
  missing: MissingVariables | null;
  send(autoSend?: boolean): Promise<SendOutcome | null>;
  cancel(): void;
  clearResponse(): void;
  closeMissing(): void;
}

const SendContext = createContext<SendState | null>(null);

export function useSendState(): SendState {
  const value = useContext(SendContext);
  if (value == null) throw new Error('useSendState needs a SendProvider above it');
  return value;
}

/** The send flow runs in the host; this holds what the page shows around it. */
export function SendProvider({ children }: { children?: ReactNode }) {
  const { message } = App.useApp();
  const [running, setRunning] = useState(0);
  const [response, setResponse] = useState<ResponseRecord | null>(null);
  const [missing, setMissing] = useState<MissingVariables | null>(null);

  const send = useCallback(
    async (autoSend = false): Promise<SendOutcome | null> => {
      setRunning((n) => n + 1);
      try {
        const result = await sendCurrentRequest(autoSend);
        switch (result.outcome) {
          case 'sent':
            setResponse(result.response ?? null);
            break;
          case 'failed':
            setResponse(null);
            break;
          case 'missingVariables':
            setMissing({ unresolved: result.unresolved ?? [], environmentName: result.environmentName ?? null });
            break;
          default:
            // Refusals and cancels keep what was shown; the host has said why.
            break;
        }
        return result;
      } catch (error) {
        void message.error(`Request failed: ${errorText(error)}`);
        return null;
      } finally {
        // Overlapping sends: the first to finish ends the sending look, as the host's flow does.
        setRunning(0);
      }
    },
    [message],
  );

  const cancel = useCallback(() => {
    setRunning(0);
    cancelCurrentRequest().catch((error: unknown) => {
      void message.error(errorText(error));
    });
  }, [message]);

  const value = useMemo<SendState>(
    () => ({
      loading: running > 0,
      response,
      missing,
      send,
      cancel,
      clearResponse: () => setResponse(null),
      closeMissing: () => setMissing(null),
    }),
    [running, response, missing, send, cancel],
  );

  return <SendContext.Provider value={value}>{children}</SendContext.Provider>;
}
