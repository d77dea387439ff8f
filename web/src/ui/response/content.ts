import type { ResponseRecord } from '../../state/types';

export type ContentKind = 'json' | 'xml' | 'html' | 'text';

/** Bodies longer than this are shown as they came: parsing them would stall the page. */
export const MAX_PARSED_BODY = 1_000_000;

export function getHeader(headers: Record<string, string | string[]> | undefined, name: string): string | undefined {
  const value = headers?.[name.toLowerCase()];
  return Array.isArray(value) ? value[0] : value;
}

/** The media type alone: lower case, parameters cut off. */
export function mediaType(contentType: string | undefined): string {
  return (contentType ?? '').toLowerCase().split(';')[0]!.trim();
}

export function detectContentKind(contentType: string | undefined, body: string): ContentKind {
  const type = mediaType(contentType);
  if (type.includes('application/json') || type.includes('+json')) return 'json';
  if (type === 'application/xml' || type === 'text/xml' || type.endsWith('+xml')) return 'xml';
  if (type === 'text/html') return 'html';
  const trimmed = body.trim();
  if ((trimmed.startsWith('{') && trimmed.endsWith('}')) || (trimmed.startsWith('[') && trimmed.endsWith(']'))) {
    return 'json';
  }
  if (trimmed.startsWith('<')) {
    if (/^<!doctype html/i.test(trimmed) || /^<html[\s>]/i.test(trimmed)) return 'html';
    if (trimmed.startsWith('<?xml ') || /^<[A-Za-z_]/.test(trimmed)) return 'xml';
  }
  return 'text';
}

const INDENT = '  ';

/** Re-indents XML one construct per line; anything it cannot read comes back unchanged. */
export function formatXml(text: string): string {
  const source = text.trim();
  if (source === '' || !source.startsWith('<')) return text;
  const lines: string[] = [];
  let depth = 0;
  let i = 0;
  const push = (line: string) => lines.push(INDENT.repeat(depth) + line);
  const readUntil = (from: number, end: string): number => {
    const at = source.indexOf(end, from);
    if (at < 0) throw new Error('unclosed construct');
    return at + end.length;
  };
  try {
    while (i < source.length) {
      if (/\s/.test(source[i]!)) {
        i += 1;
        continue;
      }
      if (source[i] !== '<') {
        const next = source.indexOf('<', i);
        const stop = next < 0 ? source.length : next;
        push(source.slice(i, stop).trim());
        i = stop;
        continue;
      }
      let end: number;
      if (source.startsWith('<![CDATA[', i)) end = readUntil(i, ']]>');
      else if (source.startsWith('<!--', i)) end = readUntil(i, '-->');
      else if (source.startsWith('<?', i)) end = readUntil(i, '?>');
      else if (source.slice(i, i + 9).toUpperCase() === '<!DOCTYPE') end = readUntil(i, '>');
      else {
        end = readUntil(i, '>');
        const tag = source.slice(i, end);
        if (tag.startsWith('</')) {
          depth = Math.max(0, depth - 1);
          push(tag);
        } else if (tag.endsWith('/>')) {
          push(tag);
        } else {
          // <b>short text</b> stays on one line.
          const textEnd = source.indexOf('<', end);
          if (textEnd >= 0 && source.startsWith('</', textEnd)) {
            const inner = source.slice(end, textEnd);
            const closeEnd = readUntil(textEnd, '>');
            const trimmed = inner.trim();
            if (!inner.includes('\n') && trimmed.length >= 1 && trimmed.length <= 199) {
              push(tag + trimmed + source.slice(textEnd, closeEnd));
              i = closeEnd;
              continue;
            }
          }
          push(tag);
          depth += 1;
        }
        i = end;
        continue;
      }
      push(source.slice(i, end));
      i = end;
    }
  } catch {
    return text;
  }
  return lines.join('\n').trimEnd();
}

/**
 * What "Copy Response" puts on the clipboard. Echo services wrap what was posted in `json` or
 * `data`; the payload is what the user wants.
 */
export function copyText(body: string, parsed: { value: unknown } | null): string {
  if (body.length > MAX_PARSED_BODY || parsed == null) return body;
  const value = parsed.value;
  if (typeof value === 'object' && value !== null && !Array.isArray(value)) {
    const record = value as Record<string, unknown>;
    const json = record.json;
    if (typeof json === 'object' && json !== null) return JSON.stringify(json, null, 2);
    const data = record.data;
    if (typeof data === 'string' && data.trim() !== '') {
      try {
        return JSON.stringify(JSON.parse(data), null, 2);
      } catch {
        return data;
      }
    }
  }
  return JSON.stringify(value, null, 2);
}

/** The name a download is offered under, from the last segment of the edited URL's path. */
export function downloadBaseName(url: string): string {
  try {
    const segments = new URL(url).pathname.split('/').filter((s) => s !== '');
    const last = segments[segments.length - 1];
    return last == null ? 'response' : last.replace(/[^A-Za-z0-9_-]/g, '_');
  } catch {
    return 'response';
  }
}

/** The raw download: a status line, the headers (repeats joined) and the body. */
export function rawResponseText(response: ResponseRecord): string {
  const lines = [`HTTP/1.1 ${response.metadata.status}`];
  for (const [name, value] of Object.entries(response.metadata.headers)) {
    lines.push(`${name}: ${Array.isArray(value) ? value.join(', ') : value}`);
  }
  return `${lines.join('\n')}\n\n${response.body}`;
}

const BINARY_EXTENSIONS: Record<string, string> = {
  'application/pdf': '.pdf',
  'application/zip': '.zip',
  'application/gzip': '.gz',
  'application/x-tar': '.tar',
  'application/octet-stream': '',
  'image/png': '.png',
  'image/jpeg': '.jpg',
  'image/gif': '.gif',
  'image/webp': '.webp',
  'image/svg+xml': '.svg',
  'audio/mpeg': '.mp3',
  'audio/wav': '.wav',
  'video/mp4': '.mp4',
  'video/webm': '.webm',
  'text/csv': '.csv',
  'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet': '.xlsx',
  'application/vnd.ms-excel': '.xls',
  'application/vnd.openxmlformats-officedocument.wordprocessingml.document': '.docx',
  'application/msword': '.doc',
};

export function binaryExtension(contentType: string): string {
  return BINARY_EXTENSIONS[mediaType(contentType)] ?? '';
}

export function mimeForExtension(extension: string): string {
  switch (extension) {
    case '.json':
      return 'application/json';
    case '.xml':
      return 'application/xml';
    case '.html':
      return 'text/html';
    case '.csv':
      return 'text/csv';
    default:
      return 'text/plain';
  }
}

/** Images small enough to decode in the page get a preview; SVG never (it may carry script). */
export function canPreviewImage(contentType: string, sizeBytes: number): boolean {
  const type = mediaType(contentType);
  return type.startsWith('image/') && type !== 'image/svg+xml' && sizeBytes < 5 * 1024 * 1024;
}
