import { useEffect } from 'react';
import { App } from 'antd';
import { listen } from '../../bridge/events';
import { useMirror } from '../../state/hooks';
import type { HostNotification, NotificationLevel } from '../../state/types';

export const NOTIFICATION_EVENT = 'notification';

const LEVELS: readonly NotificationLevel[] = ['info', 'success', 'warning', 'error'];

// Warnings and errors tell of something the user may need to act on: they stay longer.
const LINGER_SECONDS: Record<NotificationLevel, number> = { info: 3, success: 3, warning: 8, error: 8 };

function asHostNotification(payload: unknown): HostNotification | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { level, message, duration } = payload as { level?: unknown; message?: unknown; duration?: unknown };
  if (typeof message !== 'string' || message === '') return null;
  if (!LEVELS.includes(level as NotificationLevel)) return null;
  const notice: HostNotification = { level: level as NotificationLevel, message };
  if (typeof duration === 'number' && Number.isFinite(duration) && duration > 0) notice.duration = duration;
  return notice;
}

/** The one place where the host's notices reach the user. */
export function HostNotifications() {
  const { message } = App.useApp();
  const mirror = useMirror();

  useEffect(() => {
    const show = (payload: unknown) => {
      const notice = asHostNotification(payload);
      if (notice == null) {
        console.warn('Ignored a host notification that is not { level, message }:', payload);
        return;
      }
      void message.open({ type: notice.level, content: notice.message, duration: notice.duration ?? LINGER_SECONDS[notice.level] });
    };
    mirror.takeNotices().forEach(show);
    return listen(NOTIFICATION_EVENT, show);
  }, [message, mirror]);

  return null;
}
