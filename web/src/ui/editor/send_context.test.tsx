import { act, cleanup, render, screen } from '@testing-library/react';
import { App } from 'antd';
import { afterEach, describe, expect, it } from 'vitest';
import { resetGatewayForTests } from '../../bridge/gateway';
import { installFakeIpc, removeFakeIpc } from '../../test/fake_host';
import type { ResponseRecord } from '../../state/types';
import { SendProvider, useSendState, type SendState } from './send_context';

const shown: ResponseRecord = { body: '{"a":1}', metadata: { status: 200, time_ms: 5, size_bytes: 7, headers: {} } };
const next: ResponseRecord = { body: 'x', metadata: { status: 404, time_ms: 5, size_bytes: 1, headers: {} } };

let state: SendState;
function Probe() {
  state = useSendState();
  return <span data-testid="status">{state.response?.metadata.status ?? 'none'}</span>;
}

function mount() {
  render(
    <App>
      <SendProvider>
        <Probe />
      </SendProvider>
    </App>,
  );
}

afterEach(() => {
  cleanup();
  removeFakeIpc();
  resetGatewayForTests();
});

describe('the send state around the host flow', () => {
  it.each([
    ['a sent response replaces the shown one', { outcome: 'sent', response: next }, '404'],
    ['a status-0 reply is still a response', { outcome: 'sent', response: { ...next, metadata: { ...next.metadata, status: 0 } } }, '0'],
    ['a failed send clears the view', { outcome: 'failed', response: null }, 'none'],
    ['a refusal keeps what was shown', { outcome: 'refused' }, '200'],
    ['a cancel keeps what was shown', { outcome: 'cancelled' }, '200'],
  ])('%s', async (_why, reply, status) => {
    const replies = [{ outcome: 'sent', response: shown }, reply];
    installFakeIpc((name) => (name === 'send_current_request' ? replies.shift() : null));
    mount();
    await act(() => state.send());
    expect(screen.getByTestId('status').textContent).toBe('200');
    await act(() => state.send());
    expect(screen.getByTestId('status').textContent).toBe(status);
    expect(state.loading).toBe(false);
  });

  it('keeps the unresolved variables for the dialog', async () => {
    installFakeIpc(() => ({ outcome: 'missingVariables', unresolved: [{ variable: 'token', location: 'URL' }], environmentName: null }));
    mount();
    await act(() => state.send());
    expect(state.missing).toEqual({ unresolved: [{ variable: 'token', location: 'URL' }], environmentName: null });
    act(() => state.closeMissing());
    expect(state.missing).toBeNull();
  });

  it('is loading while the host works and stops when it rejects', async () => {
    let fail: (error: Error) => void = () => undefined;
    installFakeIpc(() => new Promise((_resolve, reject) => (fail = reject)));
    mount();
    let pending: Promise<unknown> = Promise.resolve();
    act(() => {
      pending = state.send();
    });
    expect(state.loading).toBe(true);
    await act(async () => {
      fail(new Error('Unknown command: send_current_request'));
      await pending;
    });
    expect(state.loading).toBe(false);
    expect(await screen.findByText('Request failed: Unknown command: send_current_request')).toBeTruthy();
  });
});
