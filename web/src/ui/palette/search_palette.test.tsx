import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { sampleState } from '../../state/fake_store_host';
import type { AppState } from '../../state/types';
import { renderWithHost } from '../../test/render_with_host';
import { useScreenTestHooks } from '../../test/screen_hooks';
import { SearchPalette } from './search_palette';

const request = (id: string, name: string, url: string) => ({ id, name, request: { ...sampleState().request, url } });

async function renderPalette(edit: (s: AppState) => void = () => undefined) {
  const onClose = vi.fn();
  const { dispatched } = await renderWithHost(<SearchPalette open onClose={onClose} />, (state) => {
    state.collection.collections = [
      { id: 'shop', name: 'Shop', items: [request('a', 'Alpha', 'https://x.test/alpha'), request('b', 'Beta', 'https://x.test/beta'), request('c', 'Gamma', 'https://x.test/gamma')] },
    ];
    edit(state);
  });
  const input = await screen.findByPlaceholderText('Search collections, requests, history, environments...');
  return { input, onClose, dispatched };
}

const selectedName = () => document.querySelector('[aria-selected="true"] .palette-name')?.textContent;

useScreenTestHooks();

describe('the search palette', { timeout: 30_000 }, () => {
  it('shows the start texts without recent items, and the recent list when there are some', async () => {
    await renderPalette();
    expect(screen.getByText('Start typing to search...')).toBeTruthy();
    expect(screen.getByText('Search across collections, requests, history, and more')).toBeTruthy();
    expect(screen.getByText('ESC to close')).toBeTruthy();
    // The label is the only text the "↑" key hint and the list can share.
    expect(screen.queryByText('Recent')).toBeNull();
  });

  it('lists recent picks newest first when the query is blank', async () => {
    await renderPalette((s) => {
      s.recents.items = [
        { id: 'b', type: 'request', name: 'Beta', timestamp: 2 },
        { id: 'shop', type: 'collection', name: 'Shop', timestamp: 1 },
      ];
    });
    expect(screen.getByText('Recent')).toBeTruthy();
    expect([...document.querySelectorAll('.palette-name')].map((n) => n.textContent)).toEqual(['Beta', 'Shop']);
  });

  it('searches after the pause, walks the rows within bounds and opens the chosen request', async () => {
    const { input, onClose, dispatched } = await renderPalette();
    fireEvent.change(input, { target: { value: 'x.test' } });
    await waitFor(() => expect(screen.getByText('3 results')).toBeTruthy());
    expect(screen.getByText('Requests')).toBeTruthy();
    expect(selectedName()).toBe('Alpha');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(selectedName()).toBe('Alpha');
    for (let i = 0; i < 5; i++) fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(selectedName()).toBe('Gamma');
    fireEvent.mouseEnter(document.querySelector('[data-index="1"]')!);
    expect(selectedName()).toBe('Beta');
    // The matched text is marked in the name's subtitle.
    expect([...document.querySelectorAll('mark')].map((m) => m.textContent)).toContain('x.test');

    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onClose).toHaveBeenCalled();
    // The stand-in host knows none of these actions; what the page asked for is what counts here.
    await waitFor(() => expect(dispatched()).toHaveLength(4));
    expect(dispatched().map((a) => a.type)).toEqual([
      'recents/addRecentItem',
      'collection/setActiveCollection',
      'collection/setActiveItem',
      'request/loadRequestFromCollection',
    ]);
  });

  it('chooses what is typed when Enter comes before the pause is over', async () => {
    const { input, dispatched } = await renderPalette();
    fireEvent.change(input, { target: { value: 'gamma' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(dispatched().find((a) => a.type === 'collection/setActiveItem')?.payload).toBe('c'));
  });

  it('says so when nothing matches, quoting the query', async () => {
    const { input } = await renderPalette();
    fireEvent.change(input, { target: { value: 'zzz' } });
    await waitFor(() => expect(screen.getByText('No results for "zzz"')).toBeTruthy());
    expect(screen.getByText('0 results')).toBeTruthy();
  });
});
