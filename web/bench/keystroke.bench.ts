import type { Page } from '@playwright/test';
import { expect, test, type ServeHost } from '../e2e/serve_host';
import { figures, seed, type Figures } from './seed';

// Keystroke to screen, measured in the page with the Performance API: the time from a key's
// keydown to the first frame after the page has handled it. Two fields: the URL field (local
// text, committed later) and a header value (each keystroke is dispatched to the host, and the
// sample ends once the host has answered and the next frame is drawn). Run with an empty store
// as the baseline and with 10,000 saved requests.

const KEYSTROKES = 200;
const SAVED_REQUESTS = 10_000;

/** Installs the probe: every keydown on `selector` starts a sample; see the file's comment. */
async function installProbe(page: Page, selector: string, waitForHost: boolean) {
  await page.evaluate(
    ({ selector, waitForHost }) => {
      const w = window as unknown as { __samples: number[]; __pending: Array<() => void> };
      w.__samples = [];
      w.__pending = [];
      if (waitForHost && !(window.fetch as unknown as { probed?: boolean }).probed) {
        const original = window.fetch.bind(window);
        const probed = async (input: RequestInfo | URL, init?: RequestInit) => {
          const reply = await original(input, init);
          if (typeof init?.body === 'string' && init.body.includes('"dispatch"')) {
            await reply.clone().text();
            w.__pending.splice(0).forEach((done) => done());
          }
          return reply;
        };
        (probed as unknown as { probed: boolean }).probed = true;
        window.fetch = probed as typeof window.fetch;
      }
      const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      document.querySelector(selector)!.addEventListener(
        'keydown',
        () => {
          const start = performance.now();
          const answered = waitForHost ? new Promise<void>((r) => w.__pending.push(r)) : Promise.resolve();
          void answered.then(frame).then(() => w.__samples.push(performance.now() - start));
        },
        true,
      );
    },
    { selector, waitForHost },
  );
}

async function measure(page: Page, selector: string, waitForHost: boolean): Promise<Figures> {
  await page.locator(selector).waitFor();
  await installProbe(page, selector, waitForHost);
  const field = page.locator(selector);
  await field.click();
  for (let i = 0; i < KEYSTROKES; i++) {
    await page.keyboard.press(String.fromCharCode(97 + (i % 26)));
    await page.waitForFunction((n) => (window as unknown as { __samples: number[] }).__samples.length >= n, i + 1);
  }
  const samples = await page.evaluate(() => (window as unknown as { __samples: number[] }).__samples);
  return figures(samples);
}

async function run(page: Page, host: ServeHost, saved: number) {
  if (saved > 0) await seed(host, saved);
  await page.goto(host.url);
  await expect(page.getByTestId('app-ready')).toBeVisible();
  const url = await measure(page, 'input[aria-label="URL"]', false);
  await page.getByRole('tab', { name: /Headers/ }).click();
  await page.getByRole('button', { name: /Add Header/ }).first().click();
  const header = await measure(page, '[data-testid="headers-table"] input[aria-label="Value 1"]', true);
  return { url, header };
}

const line = (label: string, base: Figures, big: Figures) =>
  `${label.padEnd(34)}${base.p95.toFixed(1).padStart(10)}${big.p50.toFixed(1).padStart(10)}${big.p95
    .toFixed(1)
    .padStart(10)}${(big.p95 / base.p95).toFixed(2).padStart(10)}x`;

test('keystroke to screen with 10,000 saved requests', async ({ browser, serveHost }) => {
  const emptyPage = await browser.newPage();
  const empty = await run(emptyPage, serveHost, 0);
  await emptyPage.close();
  const page = await browser.newPage();
  const full = await run(page, serveHost, SAVED_REQUESTS);
  console.log(`${KEYSTROKES} keystrokes per field; ms; baseline: the same page with no saved requests`);
  console.log(`${'field'.padEnd(34)}${'base p95'.padStart(10)}${'10k p50'.padStart(10)}${'10k p95'.padStart(10)}${'ratio'.padStart(11)}`);
  console.log(line('URL field (local text)', empty.url, full.url));
  console.log(line('header value (through the host)', empty.header, full.header));
  console.log(`target: p95 under 16 ms with 10,000 saved requests`);
});
