import type { Locator, Page } from '@playwright/test';
import { expect, test } from '../e2e/serve_host';
import { fetchGithubDescription, GITHUB_OPERATIONS } from '../e2e/github_description';
import { openApp, sidebarButton } from '../e2e/sidebar_pages';
import { figures, recordFrames } from './seed';

// The explorer with GitHub's REST description (1,223 operations, fetched by npm when the run
// starts), measured in the page:
//   (c) import: the file input's change to the first operation row on screen, the Import button
//       pressed by the page itself the moment the summary shows it, so no think time counts;
//   (a) search as you type: keydown in the search box to the first frame after the host has
//       answered that text's search, over "repos" typed and taken back again;
//   (b) scrolling the whole list: gaps between animation frames while the wheel scrolls it.

const IMPORTS = 3;
const WORD = 'repos';
const WORD_ROUNDS = 10;
const WHEEL_STEPS = 120;

async function importByFile(page: Page, explorer: Locator, file: string): Promise<{ summaryMs: number; listMs: number }> {
  const emptyImport = explorer.getByRole('button', { name: 'Import OpenAPI Spec' });
  await emptyImport.click();
  const dialog = page.getByRole('dialog', { name: 'Import OpenAPI Specification' });
  await page.evaluate(() => {
    const w = window as unknown as { importTimes?: { summaryMs?: number; listMs?: number } };
    w.importTimes = {};
    document.addEventListener(
      'change',
      () => {
        const start = performance.now();
        const seen = new MutationObserver(() => {
          const times = w.importTimes!;
          if (times.summaryMs == null && document.querySelector('[data-testid="spec-summary"]') != null) {
            const button = [...document.querySelectorAll<HTMLButtonElement>('.ant-modal button')].find((b) => b.textContent?.trim() === 'Import');
            if (button != null && !button.disabled) {
              times.summaryMs = performance.now() - start;
              button.click();
            }
          }
          if (times.summaryMs != null && document.querySelector('[data-testid="api-explorer"] [data-testid="operation-row"]') != null) {
            times.listMs = performance.now() - start;
            seen.disconnect();
          }
        });
        seen.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
      },
      { capture: true, once: true },
    );
  });
  await dialog.getByTestId('spec-file-input').setInputFiles(file);
  await page.waitForFunction(() => (window as unknown as { importTimes: { listMs?: number } }).importTimes.listMs != null, null, { timeout: 120_000 });
  return page.evaluate(() => (window as unknown as { importTimes: { summaryMs: number; listMs: number } }).importTimes);
}

/** Every keydown in the search box starts a sample that ends one frame after the host's answer. */
async function installSearchProbe(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { __samples: number[]; __pending: Array<() => void> };
    w.__samples = [];
    w.__pending = [];
    const original = window.fetch.bind(window);
    window.fetch = (async (input: RequestInfo | URL, init?: RequestInit) => {
      if (typeof init?.body === 'string' && init.body.includes('spec_search_operations')) {
        (window as unknown as { __searchRequest: { url: string; init: RequestInit } }).__searchRequest = { url: String(input), init };
      }
      const reply = await original(input, init);
      if (typeof init?.body === 'string' && init.body.includes('spec_search_operations')) {
        await reply.clone().text();
        // The page's own handler of this answer runs first.
        setTimeout(() => w.__pending.splice(0).forEach((done) => done()), 0);
      }
      return reply;
    }) as typeof window.fetch;
    const frame = () => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    document.querySelector('input[aria-label="Search panel"]')!.addEventListener(
      'keydown',
      () => {
        const start = performance.now();
        void new Promise<void>((r) => w.__pending.push(r)).then(frame).then(() => w.__samples.push(performance.now() - start));
      },
      true,
    );
  });
}

/** Presses `keys` WORD_ROUNDS times, each key once the probe has taken the last one's sample. */
async function typeRounds(page: Page, keys: string[]) {
  let pressed = 0;
  for (let round = 0; round < WORD_ROUNDS; round++) {
    for (const key of keys) {
      await page.keyboard.press(key);
      pressed += 1;
      await page.waitForFunction((n) => (window as unknown as { __samples: number[] }).__samples.length >= n, pressed, { timeout: 30_000 });
    }
  }
  return figures(await page.evaluate(() => (window as unknown as { __samples: number[] }).__samples));
}

/**
 * The floor under (a) in this page: a bare text field laid over the page whose every change asks
 * the host the same search the explorer asks, draws nothing with the answer, and is sampled the
 * same way (keydown to the first frame after the answer). What the explorer adds is its own.
 */
async function installFloorProbe(page: Page) {
  await page.evaluate(() => {
    const w = window as unknown as { __samples: number[]; __searchRequest: { url: string; init: RequestInit } };
    w.__samples = [];
    const field = document.createElement('input');
    field.setAttribute('aria-label', 'Floor field');
    field.style.cssText = 'position:fixed;top:4px;left:4px;z-index:100000;width:200px';
    document.body.appendChild(field);
    const { url, init } = w.__searchRequest;
    const args = JSON.parse(init.body as string) as { name: string; args: Record<string, unknown> };
    let pending: number | null = null;
    field.addEventListener('keydown', () => (pending = performance.now()), true);
    field.addEventListener('input', () => {
      const start = pending;
      pending = null;
      const body = JSON.stringify({ ...args, args: { ...args.args, query: field.value } });
      void fetch(url, { ...init, body })
        .then((reply) => reply.text())
        .then(() => new Promise<void>((r) => setTimeout(r, 0)))
        .then(() => new Promise<void>((r) => requestAnimationFrame(() => setTimeout(r, 0))))
        .then(() => {
          if (start != null) w.__samples.push(performance.now() - start);
        });
    });
  });
}

test('the explorer with GitHub\'s REST description', async ({ page, serveHost }) => {
  const description = fetchGithubDescription();
  try {
    await openApp(page, serveHost);
    await sidebarButton(page, 'OpenAPI').click();
    const explorer = page.getByTestId('api-explorer');

    // (c)
    const imports: Array<{ summaryMs: number; listMs: number }> = [];
    for (let run = 0; run < IMPORTS; run++) {
      imports.push(await importByFile(page, explorer, description.path));
      if (run < IMPORTS - 1) {
        await explorer.getByRole('button', { name: 'Delete spec' }).click();
        await expect(explorer.getByRole('button', { name: 'Import OpenAPI Spec' })).toBeVisible();
        // A fresh page for each run: an import right after a delete in the same page can show an
        // empty list (left for its own fix).
        await openApp(page, serveHost);
        await sidebarButton(page, 'OpenAPI').click();
      }
    }
    const ends = figures(imports.map((i) => i.listMs));
    console.log(`(c) import by file, change → list shown: ${imports.map((i) => `${i.listMs.toFixed(0)} (summary ${i.summaryMs.toFixed(0)})`).join(', ')} ms; median ${ends.p50.toFixed(0)} ms (target under 1,000 ms)`);

    // (a)
    await explorer.getByRole('button', { name: 'Select multiple' }).click();
    await expect(explorer.getByRole('button', { name: `Select all (${GITHUB_OPERATIONS})` })).toBeVisible({ timeout: 60_000 });
    await explorer.getByRole('button', { name: 'Exit multi-select' }).click();
    await installSearchProbe(page);
    const box = page.getByLabel('Search panel');
    await box.click();
    const keys = [...WORD.split(''), ...WORD.split('').map(() => 'Backspace')];
    const typed = await typeRounds(page, keys);
    const pressed = WORD_ROUNDS * keys.length;
    console.log(`(a) search as you type, ${pressed} keys ("${WORD}" and back, ${WORD_ROUNDS} times), keydown → frame after the answer: p50 ${typed.p50.toFixed(1)} ms, p95 ${typed.p95.toFixed(1)} ms, max ${typed.max.toFixed(1)} ms (target p95 under 16 ms)`);

    // The floor under (a), typed the same way.
    await installFloorProbe(page);
    const field = page.getByLabel('Floor field');
    await field.click();
    const floor = await typeRounds(page, keys);
    console.log(`(a) floor: a bare field asking the host the same search, drawing nothing: p50 ${floor.p50.toFixed(1)} ms, p95 ${floor.p95.toFixed(1)} ms, max ${floor.max.toFixed(1)} ms`);
    await page.evaluate(() => document.querySelector('input[aria-label="Floor field"]')?.remove());

    // (b)
    await expect(box).toHaveValue('');
    const list = explorer.getByTestId('operation-list');
    await expect(list).toHaveAttribute('data-virtual', 'true');
    const bounds = (await list.boundingBox())!;
    await page.mouse.move(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2);
    const stopFrames = await recordFrames(page);
    for (let step = 0; step < WHEEL_STEPS; step++) {
      await page.mouse.wheel(0, step < WHEEL_STEPS / 2 ? 600 : -600);
      await page.waitForTimeout(16);
    }
    const gaps = await stopFrames();
    const over = (ms: number) => gaps.filter((g) => g > ms).length;
    const reached = await list.evaluate((element) => element.scrollHeight);
    console.log(`(b) scroll ${GITHUB_OPERATIONS} rows (list ${reached} px high, ${WHEEL_STEPS} wheel steps of 600 px down then up): ${gaps.length} frames, ${over(16.7 * 1.5)} over 16 ms (a frame missed), ${over(50)} over 50 ms; longest ${Math.max(...gaps).toFixed(1)} ms`);
  } finally {
    description.remove();
  }
});
