import { fireEvent, render, screen } from '@testing-library/react';
import { App } from 'antd';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeIpc } from '../../test/fake_host';
import { createMirror } from '../../state/mirror';
import { createFakeStoreHost, sampleState } from '../../state/fake_store_host';
import { MirrorProvider } from '../../state/hooks';
import type { AppState } from '../../state/types';
import { RequestPanel } from './request_panel';
import { SendProvider } from './send_context';
import { useScreenTestHooks } from '../../test/screen_hooks';
import { DetachedStyles } from '../../test/detached_styles';

// The panel shows the host's verdicts from `requestView`; the request in these states is chosen
// so that the page's own reading of it would give the opposite answer.
async function renderPanel(edit: (state: AppState) => void) {
  const state = sampleState();
  edit(state);
  const fake = createFakeStoreHost(state);
  const mirror = createMirror(fake.host);
  await mirror.loadSnapshot();
  render(
    <DetachedStyles>
      <App>
        <MirrorProvider mirror={mirror}>
          <SendProvider>
            <RequestPanel />
          </SendProvider>
        </MirrorProvider>
      </App>
    </DetachedStyles>,
  );
  return fake;
}

const openTab = (name: string) => fireEvent.click(screen.getByRole('tab', { name: new RegExp(`^${name}`) }));

useScreenTestHooks();
beforeEach(() => installFakeIpc());

describe('the request panel renders the host verdicts', { timeout: 120_000 }, () => {
  it.each([
    ['masked when the host says so', 'X-Session', true, '••••'],
    ['shown as typed when the host says not', 'X-Token-Count', false, 'abcdefghijkl1234'],
  ])('a header value is %s', async (_why, key, sensitive, shownPart) => {
    await renderPanel((s) => {
      s.request.headers = [{ key, value: 'abcdefghijkl1234', enabled: true }];
      s.requestView.sensitiveHeaders = [sensitive];
    });
    openTab('Headers');
    const value = screen.getByLabelText('Value 1') as HTMLInputElement;
    expect(value.value).toContain(shownPart);
    expect(screen.queryByLabelText('Show value') != null).toBe(sensitive);
  });

  it.each([
    ['the host ignores the manual row', true],
    ['the host sends the manual row', false],
  ])('the ignored-header warning follows the host: %s', async (_why, ignored) => {
    await renderPanel((s) => {
      s.request.auth = { type: 'bearer', bearerToken: ignored ? '' : 't' };
      s.request.headers = [{ key: 'Authorization', value: 'Bearer x', enabled: true }];
      s.requestView = { ...s.requestView, authEffective: ignored, authorizationHeaderIgnored: ignored, sensitiveHeaders: [true] };
    });
    openTab('Headers');
    expect(screen.queryByText('Authorization Header Ignored') != null).toBe(ignored);
    openTab('Auth');
    expect(screen.queryByText('Duplicate Authorization Header') != null).toBe(ignored);
    expect(screen.queryByText('Bearer auth selected but token is empty - no Authorization header will be sent') != null).toBe(!ignored);
  });

  it('offers the body modes the host lock allows and leaves the mode to the host', async () => {
    const fake = await renderPanel((s) => {
      s.request.method = 'POST';
      s.request.bodyType = 'json';
      s.request.headers = [{ key: 'Content-Type', value: 'text/xml', enabled: true }];
      s.requestView = { ...s.requestView, bodyAllowed: true, lockedBodyMode: 'json' };
    });
    openTab('Body');
    const mode = (name: string) => screen.getByRole('radio', { name }) as HTMLInputElement;
    expect(mode('JSON').disabled).toBe(false);
    expect(mode('Raw').disabled).toBe(true);
    expect(mode('None').disabled).toBe(false);
    expect(mode('JSON').checked).toBe(true);
    expect(fake.invoke).not.toHaveBeenCalledWith('dispatch', expect.anything());
  });

  it('closes the Body tab when the host says the method takes no body', async () => {
    await renderPanel((s) => {
      s.request.method = 'OPTIONS';
      s.requestView.bodyAllowed = false;
    });
    expect(screen.getByRole('tab', { name: 'Body' }).getAttribute('aria-disabled')).toBe('true');
  });

  it('previews the path with what the host fills in', async () => {
    await renderPanel((s) => {
      s.request.url = '/users/{id}';
      s.request.pathParams = [{ key: 'id', value: '7', enabled: false }];
      s.requestView.pathPreview = '/users/{id}';
    });
    openTab('Path');
    expect(screen.getByText('/users/{id}', { selector: '.mono-text' })).toBeTruthy();
  });

  it.each([
    ['names only what the host lists', [{ key: 'id', value: '', enabled: true }], ['tab'], ['{tab}']],
    ['says nothing when the host lists nothing', [{ key: 'id', value: '', enabled: true }], [], []],
  ])('the missing path parameter warning %s', async (_why, rows, missing, tags) => {
    await renderPanel((s) => {
      s.request.url = '/users/{id}/{tab}';
      s.request.pathParams = rows;
      s.requestView.missingPathParams = missing;
    });
    openTab('Path');
    const warning = screen.queryByText('Missing Path Parameters');
    expect(warning != null).toBe(tags.length > 0);
    const shown = [...document.querySelectorAll('.ant-alert .ant-tag')].map((tag) => tag.textContent);
    expect(shown).toEqual(tags);
  });

  it('explains where path parameters come from when there are none', async () => {
    await renderPanel((s) => {
      s.request.url = '/users';
      s.request.pathParams = [];
    });
    openTab('Path');
    expect(screen.getByText('No Path Parameters')).toBeTruthy();
    expect(screen.getByText('{paramName}')).toBeTruthy();
  });

  it('previews the query the host builds and asks the host to name a new row', async () => {
    const fake = await renderPanel((s) => {
      s.request.url = '/search?typed=1';
      s.request.params = [{ key: 'q', value: 'a b', enabled: true }];
      s.requestView.queryPreview = '/search?q=from-host';
    });
    expect(screen.getByTestId('params-preview').textContent).toBe('Preview URL: /search?q=from-host');
    fireEvent.click(screen.getByRole('button', { name: /Add Parameter/ }));
    await vi.waitFor(() =>
      expect(fake.invoke).toHaveBeenCalledWith('dispatch', {
        action: { type: 'request/addNumberedQueryParam', payload: null },
      }),
    );
  });

  it.each([
    [false, 'Select an environment or create one with these variables.'],
    [true, 'Set values in the Environments panel before sending.'],
  ])('names the variables the host finds missing (an environment active: %s)', async (active, description) => {
    // The URL holds no placeholder at all: the list is the host's, not read from the fields.
    await renderPanel((s) => {
      s.request.url = 'http://127.0.0.1/plain';
      s.requestView.missingVariables = ['base', 'token'];
      s.requestView.environmentActive = active;
    });
    expect(screen.getByText('{{base}}, {{token}}', { selector: 'strong' })).toBeTruthy();
    expect(screen.getByText(description)).toBeTruthy();
    const opened = vi.fn();
    window.addEventListener('vorlent:open-environments-panel', opened);
    fireEvent.click(screen.getByRole('button', { name: 'Open Environments' }));
    window.removeEventListener('vorlent:open-environments-panel', opened);
    expect(opened).toHaveBeenCalledTimes(1);
  });

  it('shows no banner while nothing is missing', async () => {
    await renderPanel((s) => {
      s.request.url = '{{base}}/users';
    });
    expect(screen.queryByText(/Missing environment variables/)).toBeNull();
  });
});
