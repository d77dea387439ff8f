import { describe, expect, it } from 'vitest';
import { createMirror } from '../../state/mirror';
import { createFakeStoreHost, unknownAction } from '../../state/fake_store_host';
import { trackIntents } from './intent_tracker';

describe('trackIntents', () => {
  it('is idle at once with nothing pending', async () => {
    const tracked = trackIntents(createMirror(createFakeStoreHost().host));
    let idle = false;
    await tracked.whenIdle().then(() => (idle = true));
    expect(idle).toBe(true);
  });

  it('waits for every intent sent before, failed ones included', async () => {
    const fake = createFakeStoreHost();
    const tracked = trackIntents(createMirror(fake.host));
    await tracked.loadSnapshot();
    fake.holdReplies(true);
    const first = tracked.dispatch({ type: 'request/setUrl', payload: 'http://a.test' });
    const refused = tracked.dispatch(unknownAction('nobody/knows')).catch(() => 'refused');
    let idle = false;
    const waiting = tracked.whenIdle().then(() => (idle = true));
    await new Promise((r) => setTimeout(r, 10));
    expect(idle).toBe(false);
    fake.releaseReply();
    await first;
    expect(await refused).toBe('refused');
    await waiting;
    expect(idle).toBe(true);
    expect(tracked.getState().request?.url).toBe('http://a.test');
  });
});
