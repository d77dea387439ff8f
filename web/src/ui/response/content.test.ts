import { describe, expect, it } from 'vitest';
import {
  binaryExtension,
  canPreviewImage,
  copyText,
  detectContentKind,
  downloadBaseName,
  formatXml,
  getHeader,
  rawResponseText,
} from './content';

describe('detectContentKind', () => {
  it.each([
    ['application/json; charset=utf-8', 'x', 'json'],
    ['application/vnd.api+json', '', 'json'],
    ['text/plain', '{"a":1}', 'json'],
    ['text/plain', ' [1,2] ', 'json'],
    ['application/xml', '', 'xml'],
    ['TEXT/XML;charset=x', '', 'xml'],
    ['application/atom+xml', '', 'xml'],
    ['text/html', '', 'html'],
    [undefined, '<!DOCTYPE HTML><p>', 'html'],
    [undefined, '<html lang="en">', 'html'],
    [undefined, '<?xml version="1.0"?><a/>', 'xml'],
    [undefined, '<root/>', 'xml'],
    [undefined, '< not a tag', 'text'],
    ['text/plain', '{"a":1', 'text'],
    [undefined, '', 'text'],
  ])('%s with %j is %s', (type, body, kind) => {
    expect(detectContentKind(type, body)).toBe(kind);
  });
});

describe('formatXml', () => {
  it.each([
    ['nesting and short text', '<a><b>x</b><c/></a>', '<a>\n  <b>x</b>\n  <c/>\n</a>'],
    ['declaration, comment and CDATA each on a line', '<?xml version="1.0"?><!-- hi --><r><![CDATA[<x>]]></r>', '<?xml version="1.0"?>\n<!-- hi -->\n<r>\n  <![CDATA[<x>]]>\n</r>'],
    ['text beside tags', '<p>one<b>two</b></p>', '<p>\n  one\n  <b>two</b>\n</p>'],
    ['a stray closing tag does not indent below zero', '</a><b/>', '</a>\n<b/>'],
    ['text over 199 characters goes on its own line', `<a>${'x'.repeat(200)}</a>`, `<a>\n  ${'x'.repeat(200)}\n</a>`],
  ])('%s', (_why, input, output) => {
    expect(formatXml(input)).toBe(output);
  });

  it.each([
    ['blank', '   '],
    ['not markup', 'hello <a>'],
    ['an unclosed comment', '<a><!-- open</a>'],
    ['an unclosed tag', '<a><b'],
  ])('leaves %s input unchanged', (_why, input) => {
    expect(formatXml(input)).toBe(input);
  });
});

describe('copyText', () => {
  const parse = (body: string) => ({ value: JSON.parse(body) as unknown });
  it.each([
    ['an echoed json member', '{"json":{"a":1},"data":"x"}', '{\n  "a": 1\n}'],
    ['an echoed data text that parses', '{"data":"[1]"}', '[\n  1\n]'],
    ['an echoed data text that does not parse', '{"data":"plain"}', 'plain'],
    ['a blank data member falls back to the whole value', '{"data":"  "}', '{\n  "data": "  "\n}'],
    ['an array', '[1]', '[\n  1\n]'],
  ])('%s', (_why, body, copied) => {
    expect(copyText(body, parse(body))).toBe(copied);
  });

  it('copies an unparsed body as it came', () => {
    expect(copyText('<a/>', null)).toBe('<a/>');
  });
});

describe('downloads', () => {
  it.each([
    ['http://x.test/api/users/report.v2?x=1', 'report_v2'],
    ['http://x.test/', 'response'],
    ['/relative/path', 'response'],
    ['http://x.test/a/b%20c/', 'b_20c'],
  ])('%s is offered as %s', (url, name) => {
    expect(downloadBaseName(url)).toBe(name);
  });

  it('writes a repeated header once with its values joined', () => {
    const text = rawResponseText({
      body: 'hi',
      metadata: { status: 200, time_ms: 1, size_bytes: 2, headers: { 'set-cookie': ['a=1', 'b=2'], server: 'x' } },
    });
    expect(text).toBe('HTTP/1.1 200\nset-cookie: a=1, b=2\nserver: x\n\nhi');
  });

  it.each([
    ['image/png', '.png'],
    ['IMAGE/JPEG; q=1', '.jpg'],
    ['application/octet-stream', ''],
    ['application/x-unknown', ''],
  ])('%s gets the extension %j', (type, extension) => {
    expect(binaryExtension(type)).toBe(extension);
  });

  it.each([
    ['image/png', 1024, true],
    ['image/png', 6 * 1024 * 1024, false],
    ['image/svg+xml', 10, false],
    ['application/pdf', 10, false],
  ])('%s of %i bytes previews: %s', (type, size, preview) => {
    expect(canPreviewImage(type, size)).toBe(preview);
  });

  it('reads the first value of a repeated header by any case of its name', () => {
    expect(getHeader({ 'content-type': ['a', 'b'] }, 'Content-Type')).toBe('a');
    expect(getHeader(undefined, 'x')).toBeUndefined();
  });
});
