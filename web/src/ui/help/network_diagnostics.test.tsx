import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { App } from 'antd';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetGatewayForTests } from '../../bridge/gateway';
import { installFakeIpc, removeFakeIpc } from '../../test/fake_host';
import { stubMatchMedia } from '../layout/match_media_stub';
import { NetworkDiagnostics } from './network_diagnostics';

beforeEach(() => stubMatchMedia());

afterEach(() => {
  cleanup();
  removeFakeIpc();
  resetGatewayForTests();
  vi.unstubAllGlobals();
});

function pass(test: string) {
  return { name: `check ${test}`, status: 'pass', message: `${test} fine` };
}

describe('the network diagnostics panel', () => {
  it.each([
    ['every check passes', [] as string[], 'All tests passed! Vorlent is ready for enterprise use.'],
    ['a check the host cannot run fails alone', ['tls'], 'Some tests failed'],
  ])('%s', async (_why, broken, summary) => {
    const { invoke } = installFakeIpc((name, args) => {
      const { test } = args as { test: string };
      if (name !== 'network_diagnostic') return null;
      if (broken.includes(test)) throw new Error('The transport is gone');
      return pass(test);
    });
    render(
      <App>
        <NetworkDiagnostics />
      </App>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Run Tests' }));
    expect(await screen.findByText(summary)).toBeTruthy();
    // One failing check never stops the ones after it, and they run in their order.
    expect(invoke.mock.calls.map(([, args]) => (args as { test: string }).test)).toEqual([
      'connectivity',
      'tls',
      'headers',
      'oauth',
    ]);
    expect(screen.getByText('oauth fine')).toBeTruthy();
    if (broken.length > 0) expect(screen.getByText('The transport is gone')).toBeTruthy();
  });
});
