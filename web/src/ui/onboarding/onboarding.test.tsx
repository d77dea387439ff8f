import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { AppState, OnboardingFlags } from '../../state/types';
import { renderWithHost } from '../../test/render_with_host';
import { useScreenTestHooks } from '../../test/screen_hooks';
import { SendProvider } from '../editor/send_context';
import { Onboarding } from './onboarding';
import { FLAG_KEYS, NO_FLAGS, isFirstRun, reconcileFlags } from './onboarding_flags';

function storageWith(entries: Record<string, string> = {}): Storage {
  localStorage.clear();
  for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  return localStorage;
}

describe('the onboarding flags', () => {
  it.each([
    ['nothing anywhere', {}, NO_FLAGS, [], {}],
    ['a key only: the store is told', { vorlent_has_seen_tour: 'true' }, NO_FLAGS, [{ type: 'ui/setHasSeenTour', payload: true }], {}],
    ['a key that is not exactly "true" counts as unset', { vorlent_has_seen_welcome: 'yes' }, NO_FLAGS, [], {}],
    // A served page starts with an empty storage on every port: the host's flag must survive it.
    ['a store flag only: the key is written, the flag kept', {}, { ...NO_FLAGS, hasSeenWelcome: true }, [], { vorlent_has_seen_welcome: 'true' }],
    ['both agree', { vorlent_has_loaded_examples: 'true' }, { ...NO_FLAGS, hasLoadedExamples: true }, [], {}],
  ] as const)('start-up with %s', (_why, keys, flags, actions, written) => {
    const storage = storageWith(keys);
    expect(reconcileFlags(storage, flags)).toEqual(actions);
    for (const [key, value] of Object.entries(written)) expect(storage.getItem(key)).toBe(value);
  });

  it.each([
    ['a fresh start', true, NO_FLAGS, {}, 0, true],
    ['before the state is back', false, NO_FLAGS, {}, 0, false],
    ['a workspace with a collection', true, NO_FLAGS, {}, 1, false],
    ['the tour seen', true, { ...NO_FLAGS, hasSeenTour: true }, {}, 0, false],
    ['the welcome key set', true, NO_FLAGS, { vorlent_has_seen_welcome: 'true' }, 0, false],
    ['the examples key set', true, NO_FLAGS, { vorlent_has_loaded_examples: 'true' }, 0, false],
    ['the tour key set though the store has not taken it', true, NO_FLAGS, { vorlent_has_seen_tour: 'true' }, 0, false],
  ] as const)('first run with %s: %s', (_why, rehydrated, flags, keys, collections, expected) => {
    expect(isFirstRun(rehydrated, flags, storageWith(keys), collections)).toBe(expected);
  });
});

type Commands = Record<string, (args: Record<string, unknown>) => unknown>;

const renderOnboarding = (edit: (s: AppState) => void = () => undefined, commands: Commands = {}) =>
  renderWithHost(
    <SendProvider>
      <Onboarding />
    </SendProvider>,
    edit,
    commands,
  );

const flags = (set: Partial<OnboardingFlags>) => (s: AppState) => {
  s.ui.onboarding = { ...NO_FLAGS, ...set };
};
const debug = () => window as unknown as { showWelcome(): void; showTour(): void; resetOnboarding(): void };
const welcomeTitle = () => screen.queryByText('Welcome to Vorlent');

useScreenTestHooks();
beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe('the welcome', { timeout: 30_000 }, () => {
  it('opens by itself on a first start; a choice marks it seen and says where to go', async () => {
    const { dispatched } = await renderOnboarding();
    expect(await screen.findByText('Welcome to Vorlent', undefined, { timeout: 3000 })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Import from Postman' }));
    expect(await screen.findByText('Use File menu to import Postman collections.')).toBeTruthy();
    expect(localStorage.getItem(FLAG_KEYS.hasSeenWelcome)).toBe('true');
    expect(dispatched()).toContainEqual({ type: 'ui/setHasSeenWelcome', payload: true });
  });

  it.each([
    ['a workspace that has a collection', (s: AppState) => void (s.collection.collections = [{ id: 'c', name: 'C', items: [] }])],
    ['a tour seen in an earlier session', flags({ hasSeenTour: true })],
  ])('stays closed for %s', async (_why, edit) => {
    await renderOnboarding(edit);
    await act(() => new Promise((r) => setTimeout(r, 800)));
    expect(welcomeTitle()).toBeNull();
  });

  it('takes only the tour key from an earlier page into the store and stays closed', async () => {
    localStorage.setItem(FLAG_KEYS.hasSeenTour, 'true');
    const { dispatched } = await renderOnboarding();
    await act(() => new Promise((r) => setTimeout(r, 800)));
    expect(dispatched()).toContainEqual({ type: 'ui/setHasSeenTour', payload: true });
    expect(welcomeTitle()).toBeNull();
  });

  it('loads the examples, marks them loaded and sends the loaded request', async () => {
    const calls: string[] = [];
    const { dispatched } = await renderOnboarding(flags({}), {
      examples_load: () => {
        calls.push('examples_load');
        return { collectionId: 'example-collection-vorlent', environmentId: 'example-env-vorlent', requestId: 'req-jp-get-posts' };
      },
      send_current_request: (args) => {
        calls.push(`send_current_request autoSend=${String(args.autoSend)}`);
        return { outcome: 'refused' };
      },
    });
    await screen.findByText('Welcome to Vorlent', undefined, { timeout: 3000 });
    fireEvent.click(screen.getByRole('button', { name: 'Explore Examples' }));
    await waitFor(() => expect(calls).toEqual(['examples_load', 'send_current_request autoSend=true']), { timeout: 3000 });
    expect(dispatched()).toContainEqual({ type: 'ui/setHasLoadedExamples', payload: true });
    expect(localStorage.getItem(FLAG_KEYS.hasLoadedExamples)).toBe('true');
  });

  it('says so when the examples cannot be loaded', async () => {
    await renderOnboarding(flags({}), {});
    await screen.findByText('Welcome to Vorlent', undefined, { timeout: 3000 });
    fireEvent.click(screen.getByRole('button', { name: 'Explore Examples' }));
    expect(await screen.findByText('Failed to load example collection')).toBeTruthy();
    expect(localStorage.getItem(FLAG_KEYS.hasLoadedExamples)).toBeNull();
  });
});

describe('the tour', { timeout: 30_000 }, () => {
  const step = () => screen.getByText(/^Step \d of 5$/).textContent;
  const press = (name: string) => fireEvent.click(screen.getByRole('button', { name }));

  it('walks five steps and completes on Get Started; Previous steps back', async () => {
    const { dispatched } = await renderOnboarding(flags({ hasSeenWelcome: true }));
    act(() => debug().showTour());
    expect(await screen.findByText('Send Your First Request')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Skip Tour' })).toBeTruthy();
    press('Next');
    expect(step()).toBe('Step 2 of 5');
    expect(screen.getByText('{{base_url}}/api/v1/users')).toBeTruthy();
    press('Previous');
    expect(step()).toBe('Step 1 of 5');
    for (let i = 0; i < 4; i++) press('Next');
    expect(screen.getByText('Import from Git')).toBeTruthy();
    press('Get Started');
    expect(await screen.findByText('Tour complete! Start exploring Vorlent.')).toBeTruthy();
    expect(dispatched()).toContainEqual({ type: 'ui/setHasSeenTour', payload: true });
  });

  it('closed on step 3 starts again at step 1 and is not marked seen', async () => {
    const { dispatched } = await renderOnboarding(flags({ hasSeenWelcome: true }));
    act(() => debug().showTour());
    await screen.findByText('Send Your First Request');
    press('Next');
    press('Next');
    expect(step()).toBe('Step 3 of 5');
    press('Close');
    act(() => debug().showTour());
    await waitFor(() => expect(step()).toBe('Step 1 of 5'));
    expect(dispatched().some((a) => a.type === 'ui/setHasSeenTour')).toBe(false);
    expect(localStorage.getItem(FLAG_KEYS.hasSeenTour)).toBeNull();
  });

  it('the welcome link marks the welcome seen and opens the tour; reset clears the keys', async () => {
    const { dispatched } = await renderOnboarding(flags({ hasSeenTour: false }));
    act(() => debug().showWelcome());
    fireEvent.click(await screen.findByText('Take a Quick Tour'));
    expect(await screen.findByText('Send Your First Request')).toBeTruthy();
    expect(localStorage.getItem(FLAG_KEYS.hasSeenWelcome)).toBe('true');
    act(() => debug().resetOnboarding());
    expect(localStorage.getItem(FLAG_KEYS.hasSeenWelcome)).toBeNull();
    await waitFor(() => expect(dispatched().map((a) => a.type)).toContain('ui/resetOnboarding'));
  });
});
