import { invokeHost, type ServeHost } from './serve_host';

/** Saves a collection "Many" (id `many`) of `count` GETs of `url`, named "Request 1" onwards. */
export async function saveManyRequests(host: ServeHost, url: string, count: number) {
  const snapshot = (await invokeHost(host, 'store_snapshot', {})) as { state: { request: Record<string, unknown> } };
  const items = Array.from({ length: count }, (_, i) => ({
    id: `r${i}`,
    name: `Request ${i + 1}`,
    request: { ...snapshot.state.request, id: `spec-r${i}`, method: 'GET', url },
  }));
  await invokeHost(host, 'dispatch', { action: { type: 'collection/importCollection', payload: { id: 'many', name: 'Many', items } } });
}
