import { act, cleanup, render, renderHook, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createMirror } from './mirror';
import { createFakeStoreHost } from './fake_store_host';
import { MirrorProvider, useAppSelector, useDraft } from './hooks';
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

/** A commit whose calls wait until the test settles them, in any order. */
function heldCommit() {
  const calls: { text: string; resolve(): void; reject(error: Error): void }[] = [];
  const commit = vi.fn(
    (text: string) =>
      new Promise<void>((resolve, reject) => {
        calls.push({ text, resolve, reject });
      }),
  );
  const call = (text: string) => {
    const found = calls.find((c) => c.text === text);
    if (found == null) throw new Error(`no commit of "${text}"`);
    return found;
  };
  return {
    commit,
    sent: () => commit.mock.calls.map(([text]) => text),
    /** Settles the commit of `text` and lets what follows it run. */
    async resolve(text: string) {
      await act(async () => call(text).resolve());
    },
    async reject(text: string) {
      await act(async () => call(text).reject(new Error('refused')));
    },
  };
}

function renderDraft(stored: string, commit: (next: string) => Promise<void>) {
  return renderHook(({ value, commit }) => useDraft(value, commit), { initialProps: { value: stored, commit } });
}

function type(result: { current: [string, (next: string) => void] }, ...texts: string[]) {
  for (const text of texts) act(() => result.current[1](text));
}

describe('useDraft', () => {
  it('keeps one commit in flight and folds what is typed meanwhile into one commit of the latest text', async () => {
    const host = heldCommit();
    const { result } = renderDraft('', host.commit);

    type(result, 'a', 'ab', 'abc');
    expect(host.sent()).toEqual(['a']);
    expect(result.current[0]).toBe('abc');

    await host.resolve('a');
    expect(host.sent()).toEqual(['a', 'abc']);
    type(result, 'abcd', 'abcde');
    await host.resolve('abc');
    expect(host.sent()).toEqual(['a', 'abc', 'abcde']);
    await host.resolve('abcde');
    expect(host.sent()).toEqual(['a', 'abc', 'abcde']);

    // Nothing in flight: the next keystroke goes at once.
    type(result, 'abcdef');
    expect(host.sent()).toEqual(['a', 'abc', 'abcde', 'abcdef']);
  });

  it('shows the draft over the stored value until every commit has settled, then the stored value', async () => {
    const host = heldCommit();
    const { result, rerender } = renderDraft('', host.commit);
    type(result, 'a', 'ab');

    // The echo of the first keystroke arrives while the second waits.
    rerender({ value: 'a', commit: host.commit });
    expect(result.current[0]).toBe('ab');
    await host.resolve('a');
    rerender({ value: 'a', commit: host.commit });
    expect(result.current[0]).toBe('ab');

    // The host refused "ab": once nothing is left to send, the field shows what it holds.
    await host.resolve('ab');
    expect(result.current[0]).toBe('a');

    // A change made elsewhere shows up at once when the field is idle.
    rerender({ value: 'from another page', commit: host.commit });
    expect(result.current[0]).toBe('from another page');
  });

  it('still sends the text typed after a commit that failed', async () => {
    const host = heldCommit();
    const { result, rerender } = renderDraft('', host.commit);
    type(result, 'a', 'ab', 'abc');

    await host.reject('a');
    expect(host.sent()).toEqual(['a', 'abc']);
    expect(result.current[0]).toBe('abc');
    rerender({ value: 'abc', commit: host.commit });
    await host.resolve('abc');
    expect(result.current[0]).toBe('abc');
  });

  it('sends a waiting text with the commit of the latest render', async () => {
    const first = heldCommit();
    const latest = heldCommit();
    const { result, rerender } = renderDraft('', first.commit);
    type(result, 'k', 'ke');
    rerender({ value: '', commit: latest.commit });

    await first.resolve('k');
    expect(first.sent()).toEqual(['k']);
    expect(latest.sent()).toEqual(['ke']);
  });

  it('sends the waiting text even when the field is gone before its turn', async () => {
    const host = heldCommit();
    const { result, unmount } = renderDraft('', host.commit);
    type(result, 'a', 'ab');
    unmount();
    await host.resolve('a');
    expect(host.sent()).toEqual(['a', 'ab']);
  });

  it('lines up each field on its own: one field settling neither sends nor waits for another', async () => {
    const host = heldCommit();
    const url = renderDraft('', host.commit);
    const header = renderDraft('', host.commit);
    type(url.result, 'u', 'ur');
    type(header.result, 'h', 'he', 'hea');
    expect(host.sent()).toEqual(['u', 'h']);

    await host.resolve('h');
    expect(host.sent()).toEqual(['u', 'h', 'hea']);
    await host.resolve('hea');
    await host.resolve('u');
    expect(host.sent()).toEqual(['u', 'h', 'hea', 'ur']);
  });
});
