import { formatXml } from './content';

// Re-indenting a large XML body takes long enough to drop frames; it runs here instead.
self.onmessage = (event: MessageEvent<{ id: number; text: string }>) => {
  const { id, text } = event.data;
  (self as unknown as Worker).postMessage({ id, text: formatXml(text) });
};
