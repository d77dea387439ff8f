import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { sampleState } from '../../state/fake_store_host';
import { renderWithHost } from '../../test/render_with_host';
import type { AppState, Collection, RequestSpec, TreeItem } from '../../state/types';
import { CollectionsPanel } from './collections_panel';
import { CreateCollectionDialog } from './create_collection_dialog';
import { SaveRequestDialog } from './save_request_dialog';
import { useScreenTestHooks } from '../../test/screen_hooks';

const spec = (method: string, url: string): RequestSpec => ({ ...sampleState().request, method, url });
const req = (id: string, name: string, method = 'GET', url = ''): TreeItem => ({ id, name, request: spec(method, url) });

function shop(): Collection {
  return {
    id: 'shop',
    name: 'Shop',
    items: [
      { id: 'users', name: 'Users', items: [req('list', 'List users', 'GET', 'https://api.test/users'), req('ban', 'Ban user', 'DELETE', 'https://api.test/ban')] },
      req('orders', 'Create order', 'POST', 'https://api.test/orders'),
    ],
  };
}

const renderWith = renderWithHost;

const panel = (search = '') => <CollectionsPanel search={search} manage={false} selected={new Set()} onSelect={() => undefined} />;
const withShop = (s: AppState) => {
  s.collection.collections = [shop(), { id: 'pets', name: 'Pets', items: [] }];
  s.collection.activeCollectionId = 'shop';
};

useScreenTestHooks();
beforeEach(() => {
  // jsdom lays nothing out; the virtual list needs its viewport's size to pick the rows to render.
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(600);
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(300);
});
afterEach(() => vi.restoreAllMocks());

describe('the collections panel', { timeout: 60_000 }, () => {
  it('renders the cards and the active collection open, with method tags and stars from the state', async () => {
    await renderWith(panel(), (s) => {
      withShop(s);
      s.collection.favorites = ['users'];
      s.collectionView.starredRequestIds = ['orders'];
    });
    const tree = screen.getByRole('tree', { name: 'Collections' });
    const rows = within(tree).getAllByRole('treeitem').map((row) => row.getAttribute('aria-label'));
    expect(rows).toEqual(['Shop', 'Users', 'Create order', 'Pets']);
    const order = within(tree).getByRole('treeitem', { name: 'Create order' });
    expect(within(order).getByText('POST')).toBeTruthy();
    expect(within(order).getByRole('button', { name: 'Remove from Favorites' })).toBeTruthy();
    expect(within(within(tree).getByRole('treeitem', { name: 'Users' })).getByRole('button', { name: 'Remove from Favorites' })).toBeTruthy();
    expect(within(within(tree).getByRole('treeitem', { name: 'Shop' })).getByRole('button', { name: 'Add to Favorites' })).toBeTruthy();
  });

  it.each([
    ['a request url keeps its folder, closed', 'ban', ['Shop', 'Users']],
    ['no match says so', 'nothing-here', []],
  ])('filters by the search text: %s', async (_why, search, expected) => {
    await renderWith(panel(search), withShop);
    if (expected.length === 0) {
      expect(screen.getByText(`No collections matching "${search}"`)).toBeTruthy();
      return;
    }
    expect(screen.getAllByRole('treeitem').map((row) => row.getAttribute('aria-label'))).toEqual(expected);
  });

  it('renders only the rows on screen for 10,000 requests in 50 open folders', async () => {
    const folders = Array.from({ length: 50 }, (_, f) => ({
      id: `f${f}`,
      name: `Folder ${f}`,
      items: Array.from({ length: 200 }, (_, r) => req(`r${f}-${r}`, `Request ${f}-${r}`)),
    }));
    await renderWith(panel(), (s) => {
      s.collection.collections = [{ id: 'big', name: 'Big', items: folders }];
      s.collection.activeCollectionId = 'big';
    });
    // Open every folder from the last one up: the list grows to 10,051 rows (40 + 10,050 × 30 px).
    const tree = screen.getByRole('tree');
    fireEvent.keyDown(tree, { key: 'End' });
    for (let f = 49; f >= 0; f--) {
      fireEvent.keyDown(tree, { key: 'ArrowRight' });
      fireEvent.keyDown(tree, { key: 'ArrowUp' });
    }
    expect(screen.getByRole('treeitem', { name: 'Folder 0' }).getAttribute('aria-expanded')).toBe('true');
    expect(tree.firstElementChild!.getAttribute('style')).toContain('height: 301540px');
    expect(screen.getAllByRole('treeitem').length).toBeLessThan(60);
  });

  it('moves, opens and closes with the keyboard and opens a request with Enter', async () => {
    const { dispatched } = await renderWith(panel(), withShop);
    const tree = screen.getByRole('tree');
    const focused = () => document.getElementById(tree.getAttribute('aria-activedescendant')!)!.getAttribute('aria-label');
    expect(focused()).toBe('Shop');
    fireEvent.keyDown(tree, { key: 'ArrowDown' });
    expect(focused()).toBe('Users');
    fireEvent.keyDown(tree, { key: 'ArrowRight' });
    expect(screen.getByRole('treeitem', { name: 'Users' }).getAttribute('aria-expanded')).toBe('true');
    fireEvent.keyDown(tree, { key: 'ArrowRight' });
    fireEvent.keyDown(tree, { key: 'ArrowDown' });
    expect(focused()).toBe('Ban user');
    fireEvent.keyDown(tree, { key: 'Enter' });
    await waitFor(() => expect(dispatched().some((a) => a.type === 'request/loadRequestFromCollection')).toBe(true));
    const load = dispatched().find((a) => a.type === 'request/loadRequestFromCollection')!;
    expect(load.payload).toMatchObject({
      request: { method: 'DELETE', url: 'https://api.test/ban' },
      sourceInfo: { collectionId: 'shop', requestId: 'ban', requestName: 'Ban user' },
    });
    fireEvent.keyDown(tree, { key: 'ArrowLeft' });
    expect(focused()).toBe('Users');
    fireEvent.keyDown(tree, { key: 'ArrowLeft' });
    expect(screen.queryByRole('treeitem', { name: 'Ban user' })).toBeNull();
  });

  it('renames with F2 through the host and keeps the dialog open on its refusal', async () => {
    const edits: unknown[] = [];
    await renderWith(panel(), withShop, {
      collection_edit: (args) => {
        edits.push(args);
        return edits.length === 1
          ? { level: 'error', message: 'A request with the name "Create order" already exists at this level' }
          : { level: 'success', message: 'Folder "People" updated successfully' };
      },
    });
    const tree = screen.getByRole('tree');
    fireEvent.keyDown(tree, { key: 'ArrowDown' });
    fireEvent.keyDown(tree, { key: 'F2' });
    const dialog = await screen.findByRole('dialog', { name: 'Edit folder' });
    const name = within(dialog).getByLabelText('Name');
    fireEvent.change(name, { target: { value: 'create ORDER' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'OK' }));
    expect(await screen.findByText('A request with the name "Create order" already exists at this level')).toBeTruthy();
    expect(screen.getByRole('dialog', { name: 'Edit folder' })).toBeTruthy();
    fireEvent.change(name, { target: { value: 'People' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'OK' }));
    expect(await screen.findByText('Folder "People" updated successfully')).toBeTruthy();
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Edit folder' })).toBeNull());
    expect(edits).toEqual([
      { kind: 'folder', collectionId: 'shop', nodeId: 'users', name: 'create ORDER', description: '' },
      { kind: 'folder', collectionId: 'shop', nodeId: 'users', name: 'People', description: '' },
    ]);
  });

  it('asks before deleting with Delete and deletes through the host', async () => {
    const deletes: unknown[] = [];
    await renderWith(panel(), withShop, {
      collection_delete: (args) => {
        deletes.push(args);
        return { level: 'success', message: 'folder "Users" deleted successfully' };
      },
    });
    const tree = screen.getByRole('tree');
    fireEvent.keyDown(tree, { key: 'ArrowDown' });
    fireEvent.keyDown(tree, { key: 'Delete' });
    const confirm = await screen.findByRole('dialog');
    expect(confirm.textContent).toContain('Delete folder');
    expect(confirm.textContent).toContain(
      'Are you sure you want to delete this folder "Users"? All requests and folders within it will also be deleted. This action cannot be undone.',
    );
    expect(deletes).toEqual([]);
    fireEvent.click(within(confirm).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('folder "Users" deleted successfully')).toBeTruthy();
    expect(deletes).toEqual([{ collectionId: 'shop', nodeId: 'users' }]);
  });

  it('warns before exporting a request the pre-check flags, and exports only on "Export Anyway"', async () => {
    const exported: unknown[] = [];
    const written: unknown[] = [];
    await renderWith(panel(), withShop, {
      export_check: () => ({ hasSensitiveData: true, summary: ['1 secret in headers'] }),
      collection_export: (args) => {
        exported.push(args);
        return { fileName: 'order.json', contents: '{}', contentType: 'application/json', message: 'Request "Create order" exported as Vorlent JSON' };
      },
      dialog_save: () => '/tmp/order.json',
      write_file: (args) => {
        written.push(args);
        return null;
      },
    });
    const row = screen.getByRole('treeitem', { name: 'Create order' });
    fireEvent.click(within(row).getByRole('button', { name: 'Actions for Create order' }));
    fireEvent.mouseEnter(await screen.findByText('Export'));
    fireEvent.click(await screen.findByText('Export as Vorlent JSON'));
    const warning = await screen.findByRole('dialog', { name: /Potential secrets detected/ });
    expect(warning.textContent).toContain('This request may contain sensitive data:');
    expect(warning.textContent).toContain('1 secret in headers');
    expect(exported).toEqual([]);
    fireEvent.click(within(warning).getByRole('button', { name: 'Export Anyway' }));
    expect(await screen.findByText('Request "Create order" exported as Vorlent JSON')).toBeTruthy();
    expect(exported).toEqual([{ collectionId: 'shop', requestId: 'orders', format: 'kestrine' }]);
    expect(written).toEqual([{ path: '/tmp/order.json', contents: '{}' }]);
  });

  it('shows the empty state with a button that asks for the create dialog', async () => {
    await renderWith(panel());
    const asked = vi.fn();
    window.addEventListener('addCollection', asked);
    fireEvent.click(screen.getByRole('button', { name: 'Create Collection' }));
    window.removeEventListener('addCollection', asked);
    expect(screen.getByText('No collections yet')).toBeTruthy();
    expect(asked).toHaveBeenCalledOnce();
  });
});

describe('the create collection dialog', { timeout: 60_000 }, () => {
  it('stays open on the host warning and closes, reset, on success', async () => {
    const calls: unknown[] = [];
    const onClose = vi.fn();
    const onCreated = vi.fn();
    await renderWith(<CreateCollectionDialog open onClose={onClose} onCreated={onCreated} />, () => undefined, {
      collection_create: (args) => {
        calls.push(args);
        return calls.length === 1
          ? { level: 'warning', message: 'Please enter a collection name' }
          : { level: 'success', message: 'Collection "Shop" created successfully', id: 'c1' };
      },
    });
    const name = screen.getByLabelText('Name') as HTMLInputElement;
    expect(name.value).toBe('My Collection');
    expect((screen.getByLabelText('Description (optional)') as HTMLTextAreaElement).value).toBe('A collection of API requests');
    fireEvent.change(name, { target: { value: '   ' } });
    fireEvent.keyDown(name, { key: 'Enter', code: 'Enter', keyCode: 13 });
    expect(await screen.findByText('Please enter a collection name')).toBeTruthy();
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.change(name, { target: { value: ' Shop ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create Collection' }));
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect(onCreated).toHaveBeenCalledWith('c1', 'Shop');
    expect(calls).toEqual([
      { name: '   ', description: 'A collection of API requests' },
      { name: ' Shop ', description: 'A collection of API requests' },
    ]);
    expect(name.value).toBe('My Collection');
  });
});

describe('the save request dialog', { timeout: 60_000 }, () => {
  it('without a URL only says so and cannot save', async () => {
    await renderWith(<SaveRequestDialog open onClose={() => undefined} />, withShop);
    expect(screen.getByText('Cannot save a request without a URL. Please enter a URL first.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [
      'into the first collection at its root',
      withShop,
      () => undefined,
      { name: 'GET users', collectionId: 'shop', folderId: null, newCollectionName: 'My Collection' },
    ],
    [
      'into a new collection when there is none, and not with a blank name',
      () => undefined,
      (dialog: HTMLElement) => {
        const field = within(dialog).getByLabelText('Collection') as HTMLInputElement;
        expect(field.value).toBe('My Collection');
        expect(within(dialog).getByText('A new collection will be created when you save')).toBeTruthy();
        fireEvent.change(field, { target: { value: '  ' } });
        expect((within(dialog).getByRole('button', { name: 'Save' }) as HTMLButtonElement).disabled).toBe(true);
        fireEvent.change(field, { target: { value: 'Mine' } });
      },
      { name: 'GET users', collectionId: null, folderId: null, newCollectionName: 'Mine' },
    ],
  ])('saves %s', async (_why, edit, interact, expected) => {
    const saves: unknown[] = [];
    const onClose = vi.fn();
    await renderWith(
      <SaveRequestDialog open onClose={onClose} />,
      (s) => {
        edit(s);
        s.request.url = 'https://api.test/users';
        s.requestView.suggestedSaveName = 'GET users';
      },
      {
        request_save_to_collection: (args) => {
          saves.push(args);
          return { level: 'success', message: 'Request "GET users" saved to "Shop"' };
        },
      },
    );
    const dialog = screen.getByRole('dialog', { name: /Save Request to Collection/ });
    expect((within(dialog).getByLabelText('Request Name') as HTMLInputElement).value).toBe('GET users');
    interact(dialog);
    await act(async () => {
      fireEvent.click(within(dialog).getByRole('button', { name: 'Save' }));
    });
    await waitFor(() => expect(onClose).toHaveBeenCalledOnce());
    expect(saves).toEqual([expected]);
  });
});
