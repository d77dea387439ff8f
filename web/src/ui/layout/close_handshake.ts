import { windowCloseReady } from '../../bridge/commands';
import { listen, type Unlisten } from '../../bridge/events';

export const CLOSE_REQUESTED_EVENT = 'window-close-requested';

/**
 * Everything that must reach the disk before the window goes away. The persisted-state
 * flush and a pending workspace save will run here; until they exist nothing is pending.
 */
export function flushBeforeClose(): Promise<void> {
  return Promise.resolve();
}

/**
 * Answers the host's close request once the flush is done. The host holds the window
 * open until it hears back, so the answer is sent even when the flush fails: a window
 * that can never close is worse than a flush error, which is logged.
 */
export function installCloseHandshake(flush: () => Promise<void> = flushBeforeClose): Unlisten {
  let closing = false;
  return listen(CLOSE_REQUESTED_EVENT, () => {
    if (closing) return;
    closing = true;
    void (async () => {
      try {
        await flush();
      } catch (error) {
        console.error('Flush before close failed:', error);
      }
      try {
        await windowCloseReady();
      } catch (error) {
        console.error('Could not tell the host the window may close:', error);
      } finally {
        // A repeated request while this one runs is the same close; after it, a new one.
        closing = false;
      }
    })();
  });
}
