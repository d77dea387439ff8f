import type { ReactNode } from 'react';
import { render } from '@testing-library/react';
import { App } from 'antd';
import { createMirror } from '../state/mirror';
import { createFakeStoreHost, sampleState } from '../state/fake_store_host';
import { MirrorProvider } from '../state/hooks';
import type { AppState } from '../state/types';
import { installFakeIpc } from './fake_host';
import { DetachedStyles } from './detached_styles';

type Commands = Record<string, (args: Record<string, unknown>) => unknown>;

/**
 * Renders a screen over a loaded mirror of `edit(sampleState())`; host commands other than the
 * store's are answered by `commands` (an unknown one fails as the host would).
 */
export async function renderWithHost(node: ReactNode, edit: (state: AppState) => void = () => undefined, commands: Commands = {}) {
  const state = sampleState();
  edit(state);
  const store = createFakeStoreHost(state);
  const ipc = installFakeIpc((name, args) => {
    const answer = commands[name];
    if (answer === undefined) throw new Error(`Command ${name} not found`);
    return answer(args as Record<string, unknown>);
  });
  const mirror = createMirror(store.host);
  await mirror.loadSnapshot();
  render(
    <DetachedStyles>
      <App>
        <MirrorProvider mirror={mirror}>{node}</MirrorProvider>
      </App>
    </DetachedStyles>,
  );
  /** The arguments of each call of one command, in order. */
  const calls = (name: string) => ipc.invoke.mock.calls.filter(([n]) => n === name).map(([, args]) => args as Record<string, unknown>);
  /** The actions the screen sent to the store, in order. */
  const dispatched = () =>
    store.invoke.mock.calls.filter(([name]) => name === 'dispatch').map(([, args]) => (args as { action: { type: string; payload: unknown } }).action);
  return { store, ipc, calls, dispatched };
}
