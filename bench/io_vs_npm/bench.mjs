// Times the npm libraries on the generated inputs: each cURL command parsed to a request
// object, and the Postman collection parsed, loaded and walked into plain request records.
// Prints one JSON line with the best of several runs, in milliseconds.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { toJsonObject } from "curlconverter";
import sdk from "postman-collection";

const dir = process.argv[2];
const runs = Number(process.argv[3] ?? 5);
const commands = readFileSync(join(dir, "commands.curl"), "utf8").split("\n\n").filter((c) => c.trim());
const collectionText = readFileSync(join(dir, "collection.postman.json"), "utf8");

function best(fn) {
  let min = Infinity;
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    fn();
    min = Math.min(min, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return min;
}

let parsed = 0;
const curlMs = best(() => {
  parsed = 0;
  for (const command of commands) {
    try {
      toJsonObject(command, { silent: true });
      parsed++;
    } catch {
      // a command the library cannot read counts as not parsed
    }
  }
});

let requests = 0;
const postmanMs = best(() => {
  const collection = new sdk.Collection(JSON.parse(collectionText));
  requests = 0;
  const out = [];
  collection.forEachItem((item) => {
    const request = item.request;
    out.push({
      name: item.name,
      method: request.method,
      url: request.url.toString(),
      headers: request.headers.all().map((h) => ({ key: h.key, value: h.value, enabled: !h.disabled })),
      params: request.url.query.all().map((q) => ({ key: q.key, value: q.value })),
      body: request.body ? request.body.mode : "none",
      auth: request.auth ? request.auth.type : "none",
    });
    requests++;
  });
});

console.log(JSON.stringify({ curlMs, parsed, postmanMs, requests }));
