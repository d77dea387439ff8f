import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { createMirror } from './mirror';
import { createFakeStoreHost } from './fake_store_host';
import { MirrorProvider, useAppSelector } from './hooks';
import type { AppState } from './types';

afterEach(cleanup);

async function renderWithMirror(ui: React.ReactNode) {
  const fake = createFakeStoreHost();
  const mirror = createMirror(fake.host);
  await mirror.loadSnapshot();
  mirror.connect();
  render(<MirrorProvider mirror={mirror}>{ui}</MirrorProvider>);
  return { fake, mirror };
}

describe('useAppSelector', () => {
  it('re-renders a component only when the part it selects changes', async () => {
    const renders = { request: 0, theme: 0 };
    function RequestView() {
      const request = useAppSelector((state) => state.request);
      renders.request += 1;
      return <p>url:{request.url}</p>;
    }
    function ThemeView() {
      const theme = useAppSelector((state) => state.ui.theme);
      renders.theme += 1;
      return <p>theme:{theme}</p>;
    }
    const { fake } = await renderWithMirror(
      <>
        <RequestView />
        <ThemeView />
      </>,
    );
    expect(renders).toEqual({ request: 1, theme: 1 });

    act(() => fake.external('ui', { theme: 'dark' }));
    expect(screen.getByText('theme:dark')).toBeTruthy();
    expect(renders).toEqual({ request: 1, theme: 2 });

    act(() => fake.external('request', { url: 'http://127.0.0.1/a' }));
    expect(screen.getByText('url:http://127.0.0.1/a')).toBeTruthy();
    expect(renders).toEqual({ request: 2, theme: 2 });

    // The ui slice changes, but not its theme.
    act(() => fake.external('ui', { sidebarWidth: 420 }));
    expect(renders).toEqual({ request: 2, theme: 2 });
  });

  it('keeps an equal derived value, so a selector building objects neither loops nor re-renders', async () => {
    let renders = 0;
    const sameFlags = (a: boolean[], b: boolean[]) => a.length === b.length && a.every((v, i) => v === b[i]);
    function Flags() {
      const flags = useAppSelector((state: AppState) => [state.ui.wordWrap, state.ui.showMinimap], sameFlags);
      renders += 1;
      return <p>{flags.join(',')}</p>;
    }
    const { fake } = await renderWithMirror(<Flags />);
    act(() => fake.external('ui', { sidebarWidth: 500 }));
    expect(renders).toBe(1);
    act(() => fake.external('ui', { showMinimap: true }));
    expect(screen.getByText('true,true')).toBeTruthy();
    expect(renders).toBe(2);
  });

});
