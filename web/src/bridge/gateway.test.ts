import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createServedGateway, invoke, resetGatewayForTests, TOKEN_HEADER } from './gateway';
import { captureSessionToken, sessionToken, TOKEN_STORAGE_KEY } from './session_token';
import { installFakeIpc, removeFakeIpc } from '../test/fake_host';
import type { VorlentIpc } from './host_ipc';

const TOKEN = 'ab'.repeat(32);

function reply(status: number, body: string) {
  return new Response(body, { status, headers: { 'Content-Type': 'application/json' } });
}

beforeEach(() => {
  resetGatewayForTests();
  sessionStorage.clear();
  removeFakeIpc();
});

afterEach(() => removeFakeIpc());

describe('gateway selection', () => {
  it('follows the desktop bridge as it appears and disappears', async () => {
    sessionStorage.setItem(TOKEN_STORAGE_KEY, TOKEN);
    const fetchMock = vi.fn(async () => reply(200, '{"ok":true,"value":"from http"}'));
    vi.stubGlobal('fetch', fetchMock);

    await expect(invoke('get_stored_data', { key: 'k' })).resolves.toBe('from http');

    const host = installFakeIpc(() => 'from desktop');
    await expect(invoke('get_stored_data', { key: 'k' })).resolves.toBe('from desktop');
    expect(host.invoke).toHaveBeenCalledWith('get_stored_data', { key: 'k' });

    removeFakeIpc();
    await expect(invoke('get_stored_data', { key: 'k' })).resolves.toBe('from http');
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(host.invoke).toHaveBeenCalledTimes(1);
  });

  it('passes the desktop host error text through as the rejection message', async () => {
    installFakeIpc(() => {
      throw new Error('No such file or directory');
    });
    await expect(invoke('read_file', { path: '/nope' })).rejects.toThrow(/^No such file or directory$/);
  });

  it('rejects, naming the command, when the bridge object has no invoke', async () => {
    window.__VORLENT_IPC__ = { listen: () => () => undefined } as unknown as VorlentIpc;
    await expect(invoke('set_stored_data', { key: 'k', value: 'v' })).rejects.toThrow(/set_stored_data/);
  });
});

describe('served gateway', () => {
  it('posts the command with the session token', async () => {
    sessionStorage.setItem(TOKEN_STORAGE_KEY, TOKEN);
    const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => reply(200, '{"ok":true,"value":null}'));
    await createServedGateway(fetchMock).invoke('set_stored_data', { key: 'k', value: 'v' });

    const [url, init] = fetchMock.mock.calls[0]!;
    expect(url).toBe('/api/invoke');
    expect(init.method).toBe('POST');
    expect((init.headers as Record<string, string>)[TOKEN_HEADER]).toBe(TOKEN);
    // The header is the credential: no cookie may stand in for it.
    expect(init.credentials).toBe('omit');
    expect(JSON.parse(init.body as string)).toEqual({ name: 'set_stored_data', args: { key: 'k', value: 'v' } });
  });

  it('posts a file as its bytes, its name in the query, and answers the host\'s reply', async () => {
    sessionStorage.setItem(TOKEN_STORAGE_KEY, TOKEN);
    const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => reply(200, '{"ok":true,"value":{"path":"/d/u/a b.json","fileName":"a b.json"}}'));
    const file = new Blob(['{"a": 1}']);
    await expect(createServedGateway(fetchMock).upload!('a b&c.json', file)).resolves.toEqual({ path: '/d/u/a b.json', fileName: 'a b.json' });

    const [url, init] = fetchMock.mock.calls[0]!;
    expect(url).toBe('/api/upload?name=a%20b%26c.json');
    expect((init.headers as Record<string, string>)[TOKEN_HEADER]).toBe(TOKEN);
    expect(init.credentials).toBe('omit');
    expect(init.body).toBe(file);
    const refused = createServedGateway(async () => reply(200, '{"ok":false,"error":"The file is too large to attach"}'));
    await expect(refused.upload!('big.bin', file)).rejects.toThrow(/^The file is too large to attach$/);
  });

  it.each([
    { what: 'a value', status: 200, body: '{"ok":true,"value":{"a":[1,2]}}', value: { a: [1, 2] } },
    { what: 'null for a missing value', status: 200, body: '{"ok":true}', value: null },
    { what: 'the host error', status: 200, body: '{"ok":false,"error":"disk full"}', error: /^disk full$/ },
    { what: 'the body of a 403', status: 403, body: 'Forbidden: bad token\n', error: /^Forbidden: bad token$/ },
    { what: 'the status of an empty 500', status: 500, body: '', error: /HTTP 500/ },
    { what: 'a non-JSON 200', status: 200, body: '<html>', error: /unreadable reply/ },
    { what: 'a JSON 200 without ok', status: 200, body: '{"value":1}', error: /unreadable reply/ },
  ])('resolves or rejects with $what', async ({ status, body, value, error }) => {
    const gateway = createServedGateway(async () => reply(status, body));
    const result = gateway.invoke('get_stored_data', { key: 'k' });
    if (error) await expect(result).rejects.toThrow(error);
    else await expect(result).resolves.toEqual(value);
  });

  it('rejects when the host cannot be reached', async () => {
    const gateway = createServedGateway(async () => {
      throw new TypeError('Failed to fetch');
    });
    await expect(gateway.invoke('get_stored_data', { key: 'k' })).rejects.toThrow(/Failed to fetch/);
  });
});

describe('session token', () => {
  it('moves the token from the address bar into session storage, keeping the rest', () => {
    history.replaceState(null, '', `/some/path?x=1&token=${TOKEN}&y=2#frag`);
    captureSessionToken();
    expect(sessionToken()).toBe(TOKEN);
    expect(window.location.pathname + window.location.search + window.location.hash).toBe('/some/path?x=1&y=2#frag');
  });

  it('keeps the stored token across a reload without one in the address', () => {
    sessionStorage.setItem(TOKEN_STORAGE_KEY, TOKEN);
    history.replaceState(null, '', '/');
    captureSessionToken();
    expect(sessionToken()).toBe(TOKEN);
  });
});
