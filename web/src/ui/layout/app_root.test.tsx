import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetGatewayForTests } from '../../bridge/gateway';
import { resetEventsForTests } from '../../bridge/events';
import { installFakeIpc, removeFakeIpc } from '../../test/fake_host';
import { createMirror } from '../../state/mirror';
import { createFakeStoreHost, sampleState } from '../../state/fake_store_host';
import { MirrorProvider } from '../../state/hooks';
import type { ThemeSetting } from '../../state/types';
import { AppRoot } from './app_root';
import { stubMatchMedia } from './match_media_stub';

function renderRoot(theme: ThemeSetting = 'light') {
  const state = sampleState();
  state.ui.theme = theme;
  const fake = createFakeStoreHost(state);
  const mirror = createMirror(fake.host);
  render(
    <MirrorProvider mirror={mirror}>
      <AppRoot />
    </MirrorProvider>,
  );
  return { fake, mirror };
}

const dataTheme = () => document.documentElement.getAttribute('data-theme');

beforeEach(() => {
  resetGatewayForTests();
  resetEventsForTests();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  removeFakeIpc();
  document.documentElement.removeAttribute('data-theme');
});

// Whole antd layouts, restyled on each theme switch: slow in jsdom on a busy machine.
describe('application root', { timeout: 20_000 }, () => {
  it('waits for the state, then the theme switch goes through the ui slice', async () => {
    stubMatchMedia();
    installFakeIpc();
    const { fake } = renderRoot('light');
    expect(screen.getByText('Loading...')).toBeTruthy();

    const toggle = await screen.findByTestId('theme-toggle');
    expect(dataTheme()).toBeNull();

    fireEvent.click(toggle);
    await vi.waitFor(() => expect(dataTheme()).toBe('dark'));
    expect(fake.invoke).toHaveBeenCalledWith('dispatch', { action: { type: 'ui/setTheme', payload: 'dark' } });
    expect(fake.state().ui.theme).toBe('dark');
    expect(toggle.getAttribute('aria-checked')).toBe('true');

    // A change the host makes is followed just the same.
    act(() => fake.external('ui', { theme: 'light' }));
    await vi.waitFor(() => expect(dataTheme()).toBeNull());
  });

  it.each([
    { setting: 'system' as const, prefersDark: true, expected: 'dark' },
    { setting: 'system' as const, prefersDark: false, expected: null },
    { setting: 'light' as const, prefersDark: true, expected: null },
    { setting: 'dark' as const, prefersDark: false, expected: 'dark' },
  ])('shows $setting with a system that prefers dark: $prefersDark', async ({ setting, prefersDark, expected }) => {
    stubMatchMedia(prefersDark);
    installFakeIpc();
    renderRoot(setting);
    await screen.findByTestId('app-ready');
    expect(dataTheme()).toBe(expected);
  });

  it('follows the system scheme as it changes while the theme is system', async () => {
    const media = stubMatchMedia(false);
    installFakeIpc();
    renderRoot('system');
    await screen.findByTestId('app-ready');
    expect(dataTheme()).toBeNull();
    act(() => media.setPrefersDark(true));
    expect(dataTheme()).toBe('dark');
  });

  it('gives a start without environments the default one, and no later emptiness', async () => {
    stubMatchMedia();
    installFakeIpc();
    const { fake } = renderRoot();
    await screen.findByTestId('app-ready');
    const defaults = () =>
      fake.invoke.mock.calls.filter(
        ([name, args]) =>
          name === 'dispatch' &&
          (args as { action: { type: string } }).action.type === 'environment/initializeDefaultEnvironment',
      ).length;
    await vi.waitFor(() => expect(defaults()).toBe(1));
    const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
    act(() =>
      fake.external('environment', {
        environments: [{ id: 'e1', name: 'Default', variables: {} }],
        activeEnvironmentId: 'e1',
      }),
    );
    await settle();
    // The user deletes the last environment: the Variables tab is left without one.
    act(() => fake.external('environment', { environments: [], activeEnvironmentId: null }));
    await settle();
    expect(defaults()).toBe(1);
  });

  it('shows host notifications and skips malformed ones', async () => {
    stubMatchMedia();
    const ipc = installFakeIpc();
    renderRoot();
    await screen.findByTestId('app-ready');

    act(() => {
      ipc.emit('notification', { level: 'loud', message: 'not shown' });
      ipc.emit('notification', { level: 'success', message: 'Collection imported' });
    });
    expect(await screen.findByText('Collection imported')).toBeTruthy();
    expect(screen.queryByText('not shown')).toBeNull();
  });

  it('shows the notices that waited for the first snapshot', async () => {
    stubMatchMedia();
    installFakeIpc();
    const fake = createFakeStoreHost();
    fake.invoke.mockResolvedValueOnce({
      state: sampleState(),
      revisions: {},
      notices: [{ level: 'error', message: 'The saved state was damaged; a copy was kept' }],
    });
    render(
      <MirrorProvider mirror={createMirror(fake.host)}>
        <AppRoot />
      </MirrorProvider>,
    );
    // The message appears through antd's holder after the layout's first commit; on a busy
    // machine that takes longer than the default second.
    expect(
      await screen.findByText('The saved state was damaged; a copy was kept', undefined, { timeout: 5_000 }),
    ).toBeTruthy();
  });

  it('says why when the state cannot be loaded and loads it on Retry', async () => {
    stubMatchMedia();
    installFakeIpc();
    const state = sampleState();
    const fake = createFakeStoreHost(state);
    fake.invoke.mockRejectedValueOnce(new Error('Command store_snapshot not found'));
    render(
      <MirrorProvider mirror={createMirror(fake.host)}>
        <AppRoot />
      </MirrorProvider>,
    );
    expect(await screen.findByText('Command store_snapshot not found')).toBeTruthy();
    fireEvent.click(screen.getByText('Retry'));
    expect(await screen.findByTestId('app-ready')).toBeTruthy();
  });
});
