// Converts one OpenAPI document into a Postman collection with openapi-to-postmanv2 and prints
// one JSON line: the time from reading the file to the finished collection and the number of
// requests in it. Peak memory is measured around the whole process by the calling script.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import Converter from 'openapi-to-postmanv2';

const file = process.argv[2];
const start = performance.now();
const data = readFileSync(file, 'utf8');

function countRequests(items) {
  let count = 0;
  for (const item of items ?? []) {
    if (item.request) count += 1;
    if (item.item) count += countRequests(item.item);
  }
  return count;
}

Converter.convert({ type: 'string', data }, {}, (error, conversion) => {
  const totalMs = performance.now() - start;
  if (error || !conversion?.result) {
    console.error(error ?? conversion?.reason ?? 'conversion failed');
    process.exit(1);
  }
  const collection = conversion.output[0].data;
  console.log(JSON.stringify({ totalMs, requests: countRequests(collection.item) }));
});
