import type { Mirror } from '../../state/mirror';

/** A mirror that also knows when every intent sent through it has been answered. */
export interface TrackedMirror extends Mirror {
  /** Resolves once every intent dispatched so far is in the mirror; at once when none is pending. */
  whenIdle(): Promise<void>;
}

export function isTracked(mirror: Mirror): mirror is TrackedMirror {
  return typeof (mirror as Partial<TrackedMirror>).whenIdle === 'function';
}

/**
 * Commands other than `dispatch` do not queue behind the intents, so a send must wait for the
 * edits typed before it. Waiting only when something is pending keeps a send immediate otherwise.
 */
export function trackIntents(mirror: Mirror): TrackedMirror {
  let pending = 0;
  let last: Promise<void> = Promise.resolve();
  return {
    ...mirror,
    dispatch(action) {
      pending += 1;
      const sent = mirror.dispatch(action);
      // The mirror answers intents in order, so the newest one settles last.
      last = sent.then(
        () => undefined,
        () => undefined,
      );
      void last.then(() => {
        pending -= 1;
      });
      return sent;
    },
    whenIdle() {
      return pending === 0 ? Promise.resolve() : last;
    },
  };
}
