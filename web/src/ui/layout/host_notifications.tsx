import { useEffect } from 'react';
import { App } from 'antd';
import { listen } from '../../bridge/events';
import type { HostNotification, NotificationLevel } from '../../state/types';

export const NOTIFICATION_EVENT = 'notification';

const LEVELS: readonly NotificationLevel[] = ['info', 'success', 'warning', 'error'];

function asHostNotification(payload: unknown): HostNotification | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { level, message } = payload as { level?: unknown; message?: unknown };
  if (typeof message !== 'string' || message === '') return null;
  if (!LEVELS.includes(level as NotificationLevel)) return null;
  return { level: level as NotificationLevel, message };
}

/** The one place where the host's notices reach the user. */
export function HostNotifications() {
  const { message } = App.useApp();

  useEffect(
    () =>
      listen(NOTIFICATION_EVENT, (payload) => {
        const notice = asHostNotification(payload);
        if (notice == null) {
          console.warn('Ignored a host notification that is not { level, message }:', payload);
          return;
        }
        void message.open({ type: notice.level, content: notice.message });
      }),
    [message],
  );

  return null;
}
