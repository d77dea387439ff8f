import { describe, expect, it } from 'vitest';
import { hostOf, pathAndQuery } from './history_filter';

describe('URL parts', () => {
  it.each([
    ['http://x.test:8080/a/b?q=1', '/a/b?q=1', 'x.test:8080'],
    ['x.test/a', '/a', 'x.test'],
    ['{{base}}/users', '/users', '{{base}}'],
  ])('%s shows %s on %s', (url, path, host) => {
    expect(pathAndQuery(url)).toBe(path);
    expect(hostOf(url)).toBe(host);
  });
});
