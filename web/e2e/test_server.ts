import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { deflateSync } from 'node:zlib';

/** One request that reached `/capture`, with its body exactly as it arrived. */
export interface CapturedRequest {
  method: string;
  contentType: string | null;
  body: Buffer;
}

export interface TestServer {
  /** http://127.0.0.1:<port> */
  origin: string;
  /** What reached `/capture` so far, oldest first; it answers 200 with an empty JSON object. */
  captured: CapturedRequest[];
  /** A loopback port nothing listens on, for refused connections. */
  closedPort: number;
  close(): Promise<void>;
}

function crc32(bytes: Buffer): number {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k += 1) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

/** A small PNG drawn here, so no binary fixture file is needed. */
export function makePng(width: number, height: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  const rows: Buffer[] = [];
  for (let y = 0; y < height; y += 1) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x += 1) {
      row[1 + x * 3] = (x * 255) / width;
      row[2 + x * 3] = (y * 255) / height;
      row[3 + x * 3] = 180;
    }
    rows.push(row);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

function readBody(req: IncomingMessage): Promise<string> {
  return new Promise((resolve) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk: string) => (text += chunk));
    req.on('end', () => resolve(text));
  });
}

function readBytes(req: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve) => {
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks)));
  });
}

async function handle(req: IncomingMessage, res: ServerResponse, captured: CapturedRequest[]): Promise<void> {
  const url = new URL(req.url ?? '/', 'http://127.0.0.1');
  if (url.pathname === '/capture') {
    // Kept as bytes: the echo below reads text and would hide what was rewritten on the way.
    const bytes = await readBytes(req);
    captured.push({ method: req.method ?? '', contentType: req.headers['content-type'] ?? null, body: bytes });
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end('{}');
    return;
  }
  const body = await readBody(req);
  if (url.pathname === '/missing') {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('No such thing here');
    return;
  }
  if (url.pathname === '/image.png') {
    res.writeHead(200, { 'Content-Type': 'image/png' });
    res.end(makePng(160, 100));
    return;
  }
  if (url.pathname === '/big') {
    // About 15 MB of JSON on one line, as APIs send it.
    const rows = Array.from({ length: 120_000 }, (_, i) => ({ id: i, name: `item-${i}`, price: i * 1.25, tags: ['x', 'y'], ok: i % 2 === 0 }));
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ rows, padding: 'p'.repeat(6_000_000) }));
    return;
  }
  if (url.pathname === '/xml') {
    res.writeHead(200, { 'Content-Type': 'application/xml' });
    res.end('<catalog><book id="1"><title>Tides</title></book><book id="2"/></catalog>');
    return;
  }
  // Everything else echoes what arrived, as JSON.
  let parsed: unknown = body;
  try {
    parsed = body === '' ? null : JSON.parse(body);
  } catch {
    // kept as text
  }
  res.writeHead(200, { 'Content-Type': 'application/json', 'X-Test-Server': 'yes' });
  res.end(
    JSON.stringify({
      method: req.method,
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      headers: { 'x-trace': req.headers['x-trace'] ?? null, 'content-type': req.headers['content-type'] ?? null },
      json: parsed,
      items: [
        { id: 1, name: 'first', active: true },
        { id: 2, name: 'second', active: false, tags: ['a', 'b'] },
      ],
    }),
  );
}

function listen(server: Server): Promise<number> {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve((server.address() as AddressInfo).port)));
}

export async function startTestServer(): Promise<TestServer> {
  const captured: CapturedRequest[] = [];
  const server = createServer((req, res) => void handle(req, res, captured));
  const port = await listen(server);
  const spare = createServer();
  const closedPort = await listen(spare);
  await new Promise<void>((resolve) => spare.close(() => resolve()));
  return {
    origin: `http://127.0.0.1:${port}`,
    captured,
    closedPort,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
