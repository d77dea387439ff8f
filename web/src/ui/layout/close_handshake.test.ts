import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetGatewayForTests } from '../../bridge/gateway';
import { installFakeIpc, removeFakeIpc } from '../../test/fake_host';
import { installCloseHandshake } from './close_handshake';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  resetGatewayForTests();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

afterEach(() => removeFakeIpc());

describe('close handshake', () => {
  it.each([
    { what: 'after the flush', flushFails: false },
    { what: 'even when the flush fails', flushFails: true },
  ])('answers the close request $what', async ({ flushFails }) => {
    const order: string[] = [];
    const host = installFakeIpc((name) => {
      order.push(name);
      return null;
    });
    const flush = vi.fn(async () => {
      order.push('flush');
      if (flushFails) throw new Error('disk full');
    });
    const uninstall = installCloseHandshake(flush);

    host.emit('window-close-requested');
    await settle();
    expect(order).toEqual(['flush', 'window_close_ready']);

    uninstall();
    expect(host.listenerCount('window-close-requested')).toBe(0);
  });

  it('treats a repeated request during a running flush as the same close', async () => {
    let finishFlush: () => void = () => undefined;
    const host = installFakeIpc();
    installCloseHandshake(() => new Promise<void>((resolve) => (finishFlush = resolve)));

    host.emit('window-close-requested');
    host.emit('window-close-requested');
    finishFlush();
    await settle();
    expect(host.invoke).toHaveBeenCalledTimes(1);
  });
});
