export interface NotificationPrefs {
  approvals: boolean;
  turnDone: boolean;
  errors: boolean;
  quota: boolean;
}

export const notificationPrefsKey = "calvorna.avisos";

export const defaultNotificationPrefs: NotificationPrefs = { approvals: true, turnDone: true, errors: true, quota: true };

/** The stored preferences over the defaults: a field the record lacks stays on. */
export function loadNotificationPrefs(): NotificationPrefs {
  try {
    const text = globalThis.localStorage?.getItem(notificationPrefsKey);
    if (!text) return { ...defaultNotificationPrefs };
    const stored: unknown = JSON.parse(text);
    if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return { ...defaultNotificationPrefs };
    return { ...defaultNotificationPrefs, ...(stored as Partial<NotificationPrefs>) };
  } catch {
    return { ...defaultNotificationPrefs };
  }
}

export function saveNotificationPrefs(prefs: NotificationPrefs): void {
  try {
    globalThis.localStorage?.setItem(notificationPrefsKey, JSON.stringify(prefs));
  } catch {
    // Storage may be full or disabled; the dialog keeps the change while it is open.
  }
}
