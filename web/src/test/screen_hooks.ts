import { cleanup } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';
import { resetGatewayForTests } from '../bridge/gateway';
import { resetEventsForTests } from '../bridge/events';
import { stubMatchMedia } from '../ui/layout/match_media_stub';
import { removeFakeIpc } from './fake_host';

/**
 * What every test of a screen over a fake host needs around it: a window that answers media
 * queries, antd's and React's console noise kept out of the output, and the host doors, the
 * gateway and the event listeners reset after each case.
 */
export function useScreenTestHooks() {
  beforeEach(() => {
    stubMatchMedia();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    cleanup();
    removeFakeIpc();
    resetGatewayForTests();
    resetEventsForTests();
  });
}
