import { request as httpRequest } from 'node:http';
import type { Page } from '@playwright/test';
import { expect, test, type ServeHost } from './serve_host';

/** The storage diagnostics live in the Settings dialog. */
async function openDiagnostics(page: Page) {
  await page.getByRole('button', { name: 'Settings', exact: true }).first().click();
  return page.getByRole('dialog', { name: 'Settings' });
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

  let dialog = await openDiagnostics(page);
  const key = () => dialog.getByLabel('Key', { exact: true });
  const value = dialog.getByLabel('Value', { exact: true });
  const result = () => dialog.getByTestId('storage-result');

  await key().fill('e2e/never-written');
  await dialog.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(result()).toHaveText('(nothing stored)');

  await key().fill('e2e/greeting');
  await value.fill('{"greeting": "héllo, \\"world\\" ✓"}');
  await value.press('Enter');
  await expect(page.getByText('Saved "e2e/greeting"')).toBeVisible();

  await page.reload();
  await expect(page.getByTestId('app-ready')).toBeVisible();
  // The token lives in the tab, not in a cookie that every other local port would receive.
  expect(await page.context().cookies()).toEqual([]);
  dialog = await openDiagnostics(page);
  await key().fill('e2e/greeting');
  await dialog.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(result()).toHaveText('{"greeting": "héllo, \\"world\\" ✓"}');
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

test('the storage diagnostics save and load through the host', async ({ page, serveHost }) => {
  await page.goto(serveHost.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
  const dialog = await openDiagnostics(page);
  await dialog.getByLabel('Key', { exact: true }).fill('example');
  await dialog.getByLabel('Value', { exact: true }).fill('{"stored": "through the host"}');
  await dialog.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(page.getByText('Saved "example"')).toBeVisible();
  await dialog.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(dialog.getByTestId('storage-result')).toHaveText('{"stored": "through the host"}');
});
