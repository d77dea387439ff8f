import { formatXml } from './content';

let worker: Worker | null | undefined;
let nextId = 0;
const waiting = new Map<number, (text: string) => void>();

function formatter(): Worker | null {
  if (worker !== undefined) return worker;
  try {
    worker = typeof Worker === 'function' ? new Worker(new URL('./format_worker.ts', import.meta.url), { type: 'module' }) : null;
    worker?.addEventListener('message', (event: MessageEvent<{ id: number; text: string }>) => {
      waiting.get(event.data.id)?.(event.data.text);
      waiting.delete(event.data.id);
    });
  } catch {
    worker = null;
  }
  return worker;
}

/** Formats XML on a worker when the page has one, else on the next tick. */
export function formatXmlOffThread(text: string): Promise<string> {
  const target = formatter();
  if (target == null) return new Promise((resolve) => setTimeout(() => resolve(formatXml(text)), 0));
  nextId += 1;
  const id = nextId;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    target.postMessage({ id, text });
  });
}
