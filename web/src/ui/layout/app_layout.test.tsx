import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetGatewayForTests } from '../../bridge/gateway';
import { resetEventsForTests } from '../../bridge/events';
import { installFakeIpc, removeFakeIpc } from '../../test/fake_host';
import { createMirror } from '../../state/mirror';
import { createFakeStoreHost, sampleState } from '../../state/fake_store_host';
import { MirrorProvider } from '../../state/hooks';
import { AppRoot } from './app_root';
import { stubMatchMedia } from './match_media_stub';

// The frame's heavy children stand in as counters of how often the frame rendered them.
const workspaceRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('../editor/request_workspace', () => ({
  RequestWorkspace: () => {
    workspaceRenders.count += 1;
    return <div data-testid="workspace-stub" />;
  },
}));
vi.mock('./sidebar', () => ({ Sidebar: () => <nav /> }));

beforeEach(() => {
  resetGatewayForTests();
  resetEventsForTests();
  stubMatchMedia();
  installFakeIpc();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  removeFakeIpc();
});

const bigCollection = {
  id: 'big',
  name: 'Big',
  items: Array.from({ length: 200 }, (_, i) => ({
    id: `r${i}`,
    type: 'request' as const,
    name: `Request ${i}`,
    request: { id: `q${i}`, method: 'GET', url: `http://127.0.0.1:9/${i}` },
  })),
};

describe('the frame around the sidebar and the workspace', { timeout: 20_000 }, () => {
  it.each([
    ['the collection slice', 'collection', { collections: [bigCollection] }, false],
    ['the sidebar state', 'ui', { sidebarCollapsed: true }, true],
  ] as const)('a change of %s re-renders the workspace: %s', async (_what, key, patch, rendered) => {
    const fake = createFakeStoreHost(sampleState());
    const mirror = createMirror(fake.host);
    render(
      <MirrorProvider mirror={mirror}>
        <AppRoot />
      </MirrorProvider>,
    );
    await screen.findByTestId('workspace-stub');
    await act(() => new Promise((r) => setTimeout(r, 50)));
    const before = workspaceRenders.count;
    act(() => fake.external(key, patch as never));
    await waitFor(() => expect(mirror.getState()[key]).toMatchObject(patch));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(workspaceRenders.count > before).toBe(rendered);
  });
});
