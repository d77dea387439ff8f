import { request as httpRequest } from 'node:http';
import { expect, test, type ServeHost } from './serve_host';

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

  const key = page.getByLabel('Key');
  const value = page.getByLabel('Value');
  const result = page.getByTestId('storage-result');

  await key.fill('e2e/never-written');
  await page.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(result).toHaveText('(nothing stored)');

  await key.fill('e2e/greeting');
  await value.fill('{"greeting": "héllo, \\"world\\" ✓"}');
  await value.press('Enter');
  await expect(page.getByText('Saved "e2e/greeting"')).toBeVisible();

  await page.reload();
  await expect(page.getByTestId('app-ready')).toBeVisible();
  await key.fill('e2e/greeting');
  await page.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(result).toHaveText('{"greeting": "héllo, \\"world\\" ✓"}');
});

test('the host refuses requests without the token, from a foreign Host or a foreign Origin', async ({ serveHost }) => {
  const token = { 'X-Vorlent-Token': serveHost.token };
  const ownHost = { Host: `127.0.0.1:${serveHost.port}` };
  const foreignHost = { Host: `evil.example:${serveHost.port}` };

  // The same request with everything in order is served, so the refusals below are real.
  const allowed = await raw(serveHost, 'POST', '/api/invoke', { ...json, ...token, ...ownHost }, invokeBody);
  expect(allowed.status).toBe(200);
  expect(JSON.parse(allowed.body)).toEqual({ ok: true, value: null });

  const cases: Array<{ what: string; send: () => Promise<RawReply> }> = [
    { what: 'GET / without token', send: () => raw(serveHost, 'GET', '/', ownHost) },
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

test('screenshots of the served page in light and dark', async ({ page, serveHost }) => {
  await page.goto(serveHost.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
  await page.getByLabel('Key').fill('example');
  await page.getByLabel('Value').fill('{"stored": "through the host"}');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await expect(page.getByText('Saved "example"')).toBeVisible();
  await page.getByRole('button', { name: 'Load', exact: true }).click();
  await expect(page.getByTestId('storage-result')).toHaveText('{"stored": "through the host"}');
  await page.getByLabel('URL', { exact: true }).fill('https://127.0.0.1:8443/api/v1/users?page=2');
  await expect(page.getByTestId('state-url')).toHaveText('https://127.0.0.1:8443/api/v1/users?page=2');
  await expect(page.getByText('Saved "example"')).toBeHidden();
  await page.screenshot({ path: 'test-results/serve.png' });

  await page.getByTestId('theme-toggle').click();
  await expect(page.locator('html')).toHaveAttribute('data-theme', 'dark');
  // Leave the switch so its tooltip and focus ring are not in the picture.
  await page.mouse.move(600, 700);
  await page.locator('html').click({ position: { x: 600, y: 700 } });
  await expect(page.getByRole('tooltip')).toBeHidden();
  await page.screenshot({ path: 'test-results/serve-dark.png' });
});
