// Writes the inputs both sides read: 1,000 varied cURL commands (one per blank-line-separated
// block) and a Postman collection of 5,000 requests in folders. Deterministic, so runs compare.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const out = process.argv[2];
mkdirSync(out, { recursive: true });

let seed = 42;
const next = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const methods = ["GET", "POST", "PUT", "PATCH", "DELETE"];

const commands = [];
for (let i = 0; i < 1000; i++) {
  const method = methods[next(methods.length)];
  const host = `https://api${next(20)}.example.test`;
  const path = `/v${1 + next(3)}/items/${i}?page=${next(50)}&q=a%20b`;
  const parts = [`curl -X ${method} '${host}${path}'`];
  const headers = 1 + next(4);
  for (let h = 0; h < headers; h++) parts.push(`-H 'X-Header-${h}: value ${i}-${h}'`);
  parts.push("-H 'Accept: application/json'");
  switch (i % 5) {
    case 0:
      parts.push(`-H 'Content-Type: application/json' --data-raw '{"id": ${i}, "name": "item ${i}", "tags": ["a", "b"]}'`);
      break;
    case 1:
      parts.push(`-d 'a=${i}' -d 'b=two%20words' -d 'c=${next(1000)}'`);
      break;
    case 2:
      parts.push(`-u 'user${i}:secret${i}'`);
      break;
    case 3:
      parts.push(`-H 'Authorization: Bearer token-${i}' --compressed`);
      break;
    default:
      parts.push(`-F 'field=value ${i}' -F 'other=${i}'`);
  }
  commands.push(parts.join(" \\\n  "));
}
writeFileSync(join(out, "commands.curl"), commands.join("\n\n") + "\n");

const item = [];
let n = 0;
for (let f = 0; f < 50; f++) {
  const children = [];
  for (let r = 0; r < 100; r++, n++) {
    const method = methods[next(methods.length)];
    const request = {
      method,
      header: [
        { key: "Accept", value: "application/json" },
        { key: "X-Trace", value: `t-${n}`, disabled: n % 7 === 0 },
      ],
      url: {
        raw: `{{base}}/v1/folder${f}/items/${n}?page=${r}`,
        host: ["{{base}}"],
        path: ["v1", `folder${f}`, "items", String(n)],
        query: [{ key: "page", value: String(r) }],
      },
    };
    if (method !== "GET" && method !== "DELETE") {
      request.body =
        n % 2 === 0
          ? { mode: "raw", raw: JSON.stringify({ id: n, name: `item ${n}` }), options: { raw: { language: "json" } } }
          : { mode: "urlencoded", urlencoded: [{ key: "a", value: String(n) }, { key: "b", value: "x" }] };
    }
    if (n % 3 === 0) request.auth = { type: "bearer", bearer: [{ key: "token", value: "{{token}}" }] };
    children.push({ name: `Request ${n}`, request });
  }
  item.push({ name: `Folder ${f}`, item: children });
}
const collection = {
  info: {
    name: "Benchmark",
    schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json",
  },
  item,
};
writeFileSync(join(out, "collection.postman.json"), JSON.stringify(collection, null, 2));
