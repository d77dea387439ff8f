import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { App } from 'antd';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createMirror } from '../../state/mirror';
import { createFakeStoreHost } from '../../state/fake_store_host';
import { MirrorProvider } from '../../state/hooks';
import { StateCard } from './state_card';
import { stubMatchMedia } from './match_media_stub';

async function renderCard() {
  const fake = createFakeStoreHost();
  const mirror = createMirror(fake.host);
  await mirror.loadSnapshot();
  mirror.connect();
  render(
    <MirrorProvider mirror={mirror}>
      <App>
        <StateCard />
      </App>
    </MirrorProvider>,
  );
  const input = screen.getByLabelText('URL') as HTMLInputElement;
  const echo = screen.getByTestId('state-url');
  const type = (text: string) => fireEvent.change(input, { target: { value: text } });
  return { fake, mirror, input, echo, type };
}

beforeEach(() => {
  stubMatchMedia();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(cleanup);

describe('state card', () => {
  it('dispatches each change and echoes the url the host holds', async () => {
    const { fake, input, echo, type } = await renderCard();
    expect(screen.getByTestId('state-method').textContent).toBe('GET');

    type('http://127.0.0.1:8080/users');
    await vi.waitFor(() => expect(echo.textContent).toBe('http://127.0.0.1:8080/users'));
    expect(input.value).toBe('http://127.0.0.1:8080/users');
    expect(fake.invoke).toHaveBeenCalledWith('dispatch', {
      action: { type: 'request/setUrl', payload: 'http://127.0.0.1:8080/users' },
    });
  });

  it('keeps the typed text while late answers to earlier keystrokes arrive', async () => {
    const { fake, input, echo, type } = await renderCard();
    fake.holdReplies(true);
    fake.emitEvents(false);

    type('h');
    type('ht');
    type('htt');
    await vi.waitFor(() => expect(fake.heldReplyCount()).toBe(1));

    await act(async () => fake.releaseReply());
    await vi.waitFor(() => expect(echo.textContent).toBe('h'));
    expect(input.value).toBe('htt');

    // "ht" and "htt" were typed while "h" was in flight: only the latest goes after it.
    await vi.waitFor(() => expect(fake.heldReplyCount()).toBe(1));
    await act(async () => fake.releaseReply());
    await vi.waitFor(() => expect(echo.textContent).toBe('htt'));
    expect(input.value).toBe('htt');
  });

  it('shows a change made elsewhere once its own edits are answered', async () => {
    const { fake, input, type } = await renderCard();
    type('http://mine');
    await vi.waitFor(() => expect(fake.state().request.url).toBe('http://mine'));

    act(() => fake.external('request', { url: 'http://from-the-host' }));
    await vi.waitFor(() => expect(input.value).toBe('http://from-the-host'));
  });

  it('returns to the stored url and says why when the host refuses the change', async () => {
    const { fake, input, type } = await renderCard();
    fake.invoke.mockRejectedValueOnce(new Error('invalid args `action` for command `dispatch`'));

    type('http://refused');
    await vi.waitFor(() => expect(screen.getByText('invalid args `action` for command `dispatch`')).toBeTruthy());
    await vi.waitFor(() => expect(input.value).toBe(''));
  });
});
