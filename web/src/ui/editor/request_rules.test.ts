import { describe, expect, it } from 'vitest';
import type { AuthConfig, BodyType, HttpMethod, KeyValueRow } from '../../state/types';
import { authSummary, commonHeaders, isAuthEffective, lockedBodyMode, requiredBodyMode } from './request_rules';

const header = (key: string, value: string, enabled = true): KeyValueRow => ({ key, value, enabled });

describe('body mode locks', () => {
  it.each<[string, KeyValueRow[], BodyType | null]>([
    ['no declaration', [], null],
    ['json', [header('Content-Type', 'application/json; charset=utf-8')], 'json'],
    ['text/xml goes raw', [header('content-type', 'text/xml')], 'raw'],
    ['an unknown type goes raw', [header('Content-Type', 'image/png')], 'raw'],
    ['multipart', [header('Content-Type', 'multipart/form-data; boundary=x')], 'form-data'],
    ['disabled rows do not count', [header('Content-Type', 'application/json', false)], null],
    ['the first enabled row decides', [header('Content-Type', 'application/json'), header('Content-Type', 'text/plain')], 'json'],
  ])('%s', (_why, headers, mode) => {
    expect(lockedBodyMode(headers)).toBe(mode);
  });

  it.each<[HttpMethod, BodyType, KeyValueRow[], BodyType | null]>([
    ['GET', 'json', [], 'none'],
    ['HEAD', 'raw', [], 'none'],
    ['GET', 'none', [header('Content-Type', 'application/json')], null],
    ['POST', 'json', [header('Content-Type', 'text/xml')], 'raw'],
    ['POST', 'none', [header('Content-Type', 'text/xml')], null],
    ['POST', 'raw', [header('Content-Type', 'text/xml')], null],
    ['PUT', 'binary', [], null],
  ])('%s with %s and %j switches to %s', (method, mode, headers, next) => {
    expect(requiredBodyMode(method, mode, headers)).toBe(next);
  });
});

describe('authentication', () => {
  it.each<[string, AuthConfig, boolean, string[]]>([
    ['none', { type: 'none' }, false, ['No Authorization Header']],
    ['basic with a user only', { type: 'basic', basicAuth: { username: 'u', password: '' } }, false, ['Basic (incomplete)']],
    ['basic with both', { type: 'basic', basicAuth: { username: 'u', password: 'p' } }, true, ['Authorization: Basic ***']],
    ['basic encoded', { type: 'basic', basicAuthMode: 'encoded', basicAuthToken: 'dTpw' }, true, ['Authorization: Basic ***']],
    ['bearer empty', { type: 'bearer', bearerToken: '' }, false, ['Bearer (incomplete)']],
    ['oauth2 MAC', { type: 'oauth2', oauth2: { accessToken: 't', tokenType: 'MAC' } }, true, ['Authorization: MAC ***']],
    ['oauth2 without type', { type: 'oauth2', oauth2: { accessToken: 't', tokenType: '' } }, true, ['Authorization: Bearer ***']],
    [
      'an api key beside bearer',
      { type: 'bearer', bearerToken: 't', apiKeyEnabled: true, apiKey: { key: 'k', value: 'v', in: 'query' } },
      true,
      ['Authorization: Bearer ***', 'k: *** (Query)'],
    ],
    [
      'an empty api key',
      { type: 'none', apiKeyEnabled: true, apiKey: { key: 'X-API-Key', value: '', in: 'header' } },
      false,
      ['No Authorization Header', 'API Key (empty value)'],
    ],
  ])('%s', (_why, auth, effective, tags) => {
    expect(isAuthEffective(auth)).toBe(effective);
    expect(authSummary(auth).map((t) => t.text)).toEqual(tags);
  });
});

describe('commonHeaders', () => {
  it.each<[HttpMethod, string[]]>([
    ['GET', ['Accept', 'User-Agent']],
    ['POST', ['Content-Type', 'Accept', 'User-Agent']],
    ['DELETE', ['Accept', 'User-Agent']],
  ])('%s adds %j', (method, keys) => {
    expect(commonHeaders(method).map((r) => r.key)).toEqual(keys);
  });
});
