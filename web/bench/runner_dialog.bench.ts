import { saveManyRequests } from '../e2e/many_requests';
import { test } from '../e2e/serve_host';
import { openApp, sidebarButton } from '../e2e/sidebar_pages';
import { recordFrames } from './seed';

// The Run dialog while 10,000 results stream in (parallel run against the local test server):
// every frame the page draws is timed with requestAnimationFrame from the click on "Run
// Collection" to the completed summary. Each result is recorded in the history as a send's
// would be, so the host is busy too; what matters is that the page never stalls.

const REQUESTS = 10_000;

test('the Run dialog while 10,000 results stream in', async ({ page, serveHost, testServer }) => {
  await saveManyRequests(serveHost, `${testServer.origin}/alpha`, REQUESTS);
  await openApp(page, serveHost);
  await sidebarButton(page, 'Collections').click();
  await page.getByRole('treeitem', { name: 'Many', exact: true }).getByRole('button', { name: 'Run Collection' }).click();
  const dialog = page.getByRole('dialog', { name: 'Run Collection: Many' });
  await dialog.getByRole('switch', { name: 'Run requests in parallel' }).click();

  const stopFrames = await recordFrames(page);
  const started = Date.now();
  await dialog.getByRole('button', { name: 'Run Collection' }).click();
  // Waited for with a cheap text check: the driver's own visibility polls walk the page's
  // accessibility tree in the page, and would be measured as the page's frames.
  await page.waitForFunction(
    (done) => document.querySelector('[role="dialog"]')?.textContent?.includes(done) === true,
    `Completed ${REQUESTS} of ${REQUESTS} requests`,
    { timeout: 300_000, polling: 500 },
  );
  const seconds = (Date.now() - started) / 1000;
  const gaps = (await stopFrames()).sort((a, b) => a - b);
  const at = (q: number) => gaps[Math.min(gaps.length - 1, Math.floor(q * gaps.length))]!;
  const over = (ms: number) => gaps.filter((g) => g > ms).length;
  console.log(
    `${REQUESTS} results in ${seconds.toFixed(1)} s: ${gaps.length} frames, p50 ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, ` +
      `longest ${gaps[gaps.length - 1]!.toFixed(1)} ms, ${over(50)} over 50 ms (target: none over 50 ms)`,
  );
});
