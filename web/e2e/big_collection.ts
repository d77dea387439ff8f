// A big collection in another tool's format, for the import tests and benchmarks.

/** A Postman collection of `count` requests spread over folders of 100. */
export function postmanCollection(count: number): string {
  const folders = Array.from({ length: Math.ceil(count / 100) }, (_, f) => ({
    name: `Folder ${f}`,
    item: Array.from({ length: Math.min(100, count - f * 100) }, (_, i) => ({
      name: `Request ${f * 100 + i}`,
      request: {
        method: i % 2 === 0 ? 'GET' : 'POST',
        header: [{ key: 'X-Trace', value: `t-${i}` }],
        url: { raw: `http://127.0.0.1:9/items/${f * 100 + i}?page=1`, host: ['127', '0', '0', '1'], path: ['items', String(f * 100 + i)] },
        body: i % 2 === 0 ? undefined : { mode: 'raw', raw: JSON.stringify({ n: i }) },
      },
    })),
  }));
  return JSON.stringify({
    info: { name: 'Big', schema: 'https://schema.getpostman.com/json/collection/v2.1.0/collection.json' },
    item: folders,
  });
}
