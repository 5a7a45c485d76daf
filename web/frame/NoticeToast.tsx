import { useEffect } from "react";
import { appStore, useAppStore } from "../core/store";

export const noticeDisplayMs = 5000;

/** The short message at the bottom centre; it goes after 5 s or on a click, and a newer one replaces it. */
export function NoticeToast() {
  const notice = useAppStore((s) => s.notice);
  const serial = useAppStore((s) => s.noticeSerial);

  useEffect(() => {
    if (!notice) return;
    // Every notice given, the same text again included, gets its full time.
    const timer = setTimeout(() => appStore.getState().setNotice(null), noticeDisplayMs);
    return () => clearTimeout(timer);
  }, [notice, serial]);

  if (!notice) return null;
  return (
    <div className="notice-toast" role="status" aria-live="polite" onClick={() => appStore.getState().setNotice(null)}>
      {notice}
    </div>
  );
}
