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
    const events: string[] = [];
    const first = tracked.dispatch({ type: 'request/setUrl', payload: 'http://a.test' });
    void first.then(() => events.push('first replied'));
    const refused = tracked.dispatch(unknownAction('nobody/knows')).catch(() => 'refused');
    const waiting = tracked.whenIdle().then(() => events.push('idle'));
    await fake.replyHeld();
    expect(events).toEqual([]);
    fake.releaseReply();
    await first;
    expect(await refused).toBe('refused');
    await waiting;
    expect(events).toEqual(['first replied', 'idle']);
    expect(tracked.getState().request?.url).toBe('http://a.test');
  });
});
