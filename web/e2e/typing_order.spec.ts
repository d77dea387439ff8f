import type { Locator, Page } from '@playwright/test';
import { expect, invokeHost, test, type ServeHost } from './serve_host';
import { openApp } from './sidebar_pages';

// Typing faster than the host answers: a field's texts must reach the host in the order they
// were typed, so the field and the store both end with exactly what was typed.

const TYPED_LENGTH = 500;
const SEED = 0x5eed_2024;
const MOST_DELAY_MS = 40;

/** Repeatable pseudo-random numbers in [0, 1): a failing run can be run again as it was. */
function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

/** Letters, digits, spaces and variables, the way request fields are typed. */
function typedText(random: () => number): string {
  const pieces = [...'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789', ' ', ' ', '{{x}}', '{{base_url}}'];
  let text = '';
  while (text.length < TYPED_LENGTH) text += pieces[Math.floor(random() * pieces.length)];
  return text.slice(0, TYPED_LENGTH);
}

/**
 * Holds each host command for a random while before passing it on, so requests made in one
 * order can reach the host in another; counts those not yet answered.
 */
async function slowHostDown(page: Page, random: () => number) {
  let unanswered = 0;
  await page.route('**/api/invoke', async (route) => {
    unanswered += 1;
    try {
      await new Promise((resolve) => setTimeout(resolve, Math.floor(random() * (MOST_DELAY_MS + 1))));
      const response = await route.fetch();
      await route.fulfill({ response });
    } finally {
      unanswered -= 1;
    }
  });
  return { unanswered: () => unanswered };
}

interface Stored {
  header: string | undefined;
  param: string | undefined;
}

async function stored(host: ServeHost): Promise<Stored> {
  const snapshot = (await invokeHost(host, 'store_snapshot', {})) as {
    state: { request: { headers: { value?: string }[]; params: { value?: string }[] } };
  };
  const { request } = snapshot.state;
  return { header: request.headers[0]?.value, param: request.params[0]?.value };
}

/**
 * Types one character at a time, each added to what the field shows at that moment, as fast as
 * the page takes input: far faster than the slowed host answers, so many keystrokes are out at
 * once. The keyboard through the browser protocol costs tens of milliseconds a key on a busy
 * machine, too slow to overtake the host.
 */
async function typeInto(field: Locator, text: string) {
  await field.click();
  await field.evaluate(async (input: HTMLInputElement, typed) => {
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    for (const char of typed) {
      setValue.call(input, input.value + char);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      // The page renders and its requests go out between keystrokes, as between a user's.
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }, text);
  await expect(field).toHaveValue(text);
}

test('text typed faster than the host answers ends in the field and the store exactly as typed', async ({ page, serveHost }) => {
  test.setTimeout(150_000);
  const random = seeded(SEED);
  const expected = { header: typedText(random), param: typedText(random) };

  await openApp(page, serveHost);
  const slow = await slowHostDown(page, random);

  await page.getByRole('tab', { name: /Params/ }).click();
  await page.getByRole('button', { name: 'Add Parameter' }).click();
  const params = page.getByTestId('params-table');
  await expect(params.getByLabel('Key 1')).toHaveValue('param_1');
  await typeInto(params.getByLabel('Value 1'), expected.param);

  await page.getByRole('tab', { name: /Headers/ }).click();
  await page.getByRole('button', { name: 'Add Header' }).click();
  const headers = page.getByTestId('headers-table');
  await headers.getByLabel('Key 1').fill('X-Typed');
  await expect(headers.getByLabel('Key 1')).toHaveValue('X-Typed');
  await typeInto(headers.getByLabel('Value 1'), expected.header);

  // Settled: the store holds the last text and no request is still on its way to change it.
  await expect.poll(() => stored(serveHost), { timeout: 60_000 }).toEqual(expected);
  await expect.poll(slow.unanswered).toBe(0);
  expect(await stored(serveHost)).toEqual(expected);
  await expect(headers.getByLabel('Value 1')).toHaveValue(expected.header);
  await page.getByRole('tab', { name: /Params/ }).click();
  await expect(params.getByLabel('Value 1')).toHaveValue(expected.param);

  // A fresh page shows what the host kept.
  await page.unroute('**/api/invoke');
  await page.reload();
  await expect(page.getByTestId('app-ready')).toBeVisible();
  await page.getByRole('tab', { name: /Params/ }).click();
  await expect(params.getByLabel('Value 1')).toHaveValue(expected.param);
  await page.getByRole('tab', { name: /Headers/ }).click();
  await expect(headers.getByLabel('Value 1')).toHaveValue(expected.header);
  await expect(headers.getByLabel('Key 1')).toHaveValue('X-Typed');
});
