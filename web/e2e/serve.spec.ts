import { request as httpRequest } from 'node:http';
import type { Page } from '@playwright/test';
import { expect, invokeHost, test, type ServeHost } from './serve_host';

/** The Settings dialog on the given tab. */
async function openSettingsTab(page: Page, tab: string) {
  await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
  const dialog = page.getByRole('dialog', { name: 'Settings' });
  await dialog.getByRole('tab', { name: tab, exact: true }).click();
  return dialog;
}

interface RawReply {
  status: number;
  body: string;
}

/** A plain HTTP exchange, so Host and Origin are exactly what the test says. */
function raw(
  host: ServeHost,
  method: 'GET' | 'POST',
  path: string,
  headers: Record<string, string> = {},
  body?: string,
): Promise<RawReply> {
  return new Promise((resolve, reject) => {
    const req = httpRequest(
      // A fresh connection per exchange: each case must stand on its own.
      { host: '127.0.0.1', port: host.port, method, path, headers: { Connection: 'close', ...headers }, agent: false },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk: string) => (text += chunk));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, body: text }));
      },
    );
    req.on('error', reject);
    req.setTimeout(10_000, () => req.destroy(new Error(`${method} ${path} timed out`)));
    if (body !== undefined) req.write(body);
    req.end();
  });
}

const invokeBody = JSON.stringify({ name: 'get_stored_data', args: { key: '__ping__' } });
const json = { 'Content-Type': 'application/json' };

test('the served page passes the start-up gate and keeps stored values across a reload', async ({ page, serveHost }) => {
  await page.goto(serveHost.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
  expect(page.url()).not.toContain('token=');

  let dialog = await openSettingsTab(page, 'Appearance');
  const large = () => dialog.getByRole('radio', { name: 'Large', exact: true });
  await expect(large()).not.toBeChecked();
  await dialog.getByText('Large', { exact: true }).click();
  await expect(large()).toBeChecked();

  await page.reload();
  await expect(page.getByTestId('app-ready')).toBeVisible();
  // The token lives in the tab, not in a cookie that every other local port would receive.
  expect(await page.context().cookies()).toEqual([]);
  dialog = await openSettingsTab(page, 'Appearance');
  await expect(large()).toBeChecked();
});

test('the host refuses requests without the token, from a foreign Host or a foreign Origin', async ({ serveHost }) => {
  const token = { 'X-Vorlent-Token': serveHost.token };
  const ownHost = { Host: `127.0.0.1:${serveHost.port}` };
  const foreignHost = { Host: `evil.example:${serveHost.port}` };

  // The same request with everything in order is served, so the refusals below are real.
  const allowed = await raw(serveHost, 'POST', '/api/invoke', { ...json, ...token, ...ownHost }, invokeBody);
  expect(allowed.status).toBe(200);
  expect(JSON.parse(allowed.body)).toEqual({ ok: true, value: null });

  // The page's own files carry no secret and are served without the token, but only under our name.
  const page = await raw(serveHost, 'GET', '/', ownHost);
  expect(page.status).toBe(200);

  const cases: Array<{ what: string; send: () => Promise<RawReply> }> = [
    { what: 'GET / from a foreign Host', send: () => raw(serveHost, 'GET', '/', foreignHost) },
    {
      what: 'GET /api/events without token',
      send: () => raw(serveHost, 'GET', '/api/events', ownHost),
    },
    {
      what: 'POST /api/invoke without token',
      send: () => raw(serveHost, 'POST', '/api/invoke', { ...json, ...ownHost }, invokeBody),
    },
    {
      what: 'GET / with token, foreign Host',
      send: () => raw(serveHost, 'GET', `/?token=${serveHost.token}`, foreignHost),
    },
    {
      what: 'POST /api/invoke with token, foreign Host',
      send: () => raw(serveHost, 'POST', '/api/invoke', { ...json, ...token, ...foreignHost }, invokeBody),
    },
    {
      what: 'POST /api/invoke with token, foreign Origin',
      send: () =>
        raw(
          serveHost,
          'POST',
          '/api/invoke',
          { ...json, ...token, ...ownHost, Origin: 'http://evil.example' },
          invokeBody,
        ),
    },
  ];
  for (const { what, send } of cases) {
    const reply = await send();
    expect(reply.status, what).toBe(403);
  }
});

test('the key-value store saves and loads through the served bridge', async ({ serveHost }) => {
  const value = '{"greeting": "héllo, \\"world\\" ✓"}';
  expect(await invokeHost(serveHost, 'get_stored_data', { key: 'e2e/never-written' })).toBeNull();
  await invokeHost(serveHost, 'set_stored_data', { key: 'e2e/greeting', value });
  expect(await invokeHost(serveHost, 'get_stored_data', { key: 'e2e/greeting' })).toBe(value);
});
