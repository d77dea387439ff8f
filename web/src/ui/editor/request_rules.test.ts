import { describe, expect, it } from 'vitest';
import type { AuthConfig, HttpMethod } from '../../state/types';
import { authSummary, commonHeaders } from './request_rules';

// Whether authentication and the API key are effective is the host's verdict; these cases
// take it as the host gives it and check how the summary words it.
describe('authentication summary', () => {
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
    const apiKeyEffective = auth.apiKeyEnabled === true && (auth.apiKey?.value ?? '') !== '';
    expect(authSummary(auth, { authEffective: effective, apiKeyEffective }).map((t) => t.text)).toEqual(tags);
  });

  it('colours the tags by the verdicts', () => {
    const auth: AuthConfig = { type: 'bearer', bearerToken: 't', apiKeyEnabled: true, apiKey: { key: '', value: 'v', in: 'header' } };
    expect(authSummary(auth, { authEffective: true, apiKeyEffective: false })).toEqual([
      { text: 'Authorization: Bearer ***', color: 'green' },
      { text: 'API Key (empty value)', color: 'red' },
    ]);
    expect(authSummary({ type: 'oauth2' }, { authEffective: false, apiKeyEffective: false })).toEqual([
      { text: 'Oauth2 (incomplete)', color: 'orange' },
    ]);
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
