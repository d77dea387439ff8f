import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetGatewayForTests } from '../../bridge/gateway';
import { installFakeIpc, removeFakeIpc } from '../../test/fake_host';
import { StartupGate } from './startup_gate';

/** A host whose storage answers the probe only once `failures` probes have failed. */
function hostFailingFirst(failures: number) {
  let seen = 0;
  return installFakeIpc((name) => {
    if (name !== 'get_stored_data') return null;
    seen += 1;
    if (seen <= failures) throw new Error('bridge not ready');
    return null;
  });
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

function renderGate() {
  render(
    <StartupGate>
      <div>application</div>
    </StartupGate>,
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  resetGatewayForTests();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  removeFakeIpc();
  vi.useRealTimers();
});

describe('start-up gate', () => {
  it('probes with __ping__, backs off 100 ms per failed attempt and opens on success', async () => {
    const host = hostFailingFirst(3);
    renderGate();
    expect(screen.getByText('Loading...')).toBeTruthy();

    // Failures 1..3 wait 100, 200 and 300 ms before the next probe.
    await advance(599);
    expect(host.invoke).toHaveBeenCalledTimes(3);
    expect(screen.queryByText('application')).toBeNull();

    await advance(1);
    expect(host.invoke).toHaveBeenCalledTimes(4);
    expect(host.invoke).toHaveBeenCalledWith('get_stored_data', { key: '__ping__' });
    expect(screen.getByText('application')).toBeTruthy();
  });

  it('fails after ten attempts and starts over from the first on Retry', async () => {
    const host = hostFailingFirst(12);
    renderGate();

    // Ten probes with 100 + 200 + ... + 900 ms between them.
    await advance(4499);
    expect(screen.getByText('Loading...')).toBeTruthy();
    await advance(1);
    expect(host.invoke).toHaveBeenCalledTimes(10);
    expect(screen.getByText('Unable to connect to storage')).toBeTruthy();
    expect(screen.getByText(/Your data is safe on disk — this is a startup communication issue\./)).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining('10 attempts'), expect.anything());

    // No further probing while failed.
    await advance(10_000);
    expect(host.invoke).toHaveBeenCalledTimes(10);

    // The count starts again: two more failures wait 100 and 200 ms, not 1000 and more.
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await advance(0);
    expect(screen.getByText('Loading...')).toBeTruthy();
    await advance(299);
    expect(host.invoke).toHaveBeenCalledTimes(12);
    await advance(1);
    expect(host.invoke).toHaveBeenCalledTimes(13);
    expect(screen.getByText('application')).toBeTruthy();
  });
});
