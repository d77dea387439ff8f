import type { Page } from '@playwright/test';
import { expect, invokeHost as invoke, type ServeHost } from '../e2e/serve_host';

export { invokeHost as invoke } from '../e2e/serve_host';

// What the in-page benchmarks share: seeding the host with saved requests, and the figures.

/** Saves `count` requests in 50 folders of one collection "Bench" and checks they arrived. */
export async function seed(host: ServeHost, count: number) {
  const snapshot = (await invoke(host, 'store_snapshot', {})) as { state: { request: Record<string, unknown> } };
  const template = snapshot.state.request;
  const folders = Array.from({ length: 50 }, (_, f) => ({
    id: `folder-${f}`,
    name: `Folder ${f}`,
    items: Array.from({ length: count / 50 }, (_, r) => {
      const n = f * (count / 50) + r;
      return {
        id: `request-${n}`,
        name: `Request ${n}`,
        request: { ...template, id: `spec-${n}`, method: 'GET', url: `https://api.example.test/items/${n}?page=${r}` },
      };
    }),
  }));
  await invoke(host, 'dispatch', {
    action: { type: 'collection/importCollection', payload: { id: 'bench', name: 'Bench', items: folders } },
  });
  const after = (await invoke(host, 'store_snapshot', {})) as { state: { collection: { collections: { items: { items: unknown[] }[] }[] } } };
  const saved = after.state.collection.collections.reduce(
    (sum, c) => sum + c.items.reduce((inner, folder) => inner + (folder.items?.length ?? 0), 0),
    0,
  );
  expect(saved).toBe(count);
}

export interface Figures {
  p50: number;
  p95: number;
  max: number;
}

export function figures(samples: number[]): Figures {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)] ?? NaN;
  return { p50: at(0.5), p95: at(0.95), max: at(1) };
}

/** Starts timing every frame the page draws; the returned function stops and gives the gaps. */
export async function recordFrames(page: Page): Promise<() => Promise<number[]>> {
  await page.evaluate(() => {
    const w = window as unknown as { __frames: number[]; __recording: boolean };
    w.__frames = [];
    w.__recording = true;
    const tick = (t: number) => {
      w.__frames.push(t);
      if (w.__recording) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  return async () => {
    const frames = await page.evaluate(() => {
      const w = window as unknown as { __frames: number[]; __recording: boolean };
      w.__recording = false;
      return w.__frames;
    });
    return frames.slice(1).map((t, i) => t - frames[i]!);
  };
}
