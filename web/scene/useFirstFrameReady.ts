import { useEffect, useState } from "react";

/** False when the element is added, true from the next animation frame on. */
export function useFirstFrameReady(): boolean {
  const [ready, setReady] = useState(false);
  useEffect(() => {
    const request = requestAnimationFrame(() => setReady(true));
    return () => cancelAnimationFrame(request);
  }, []);
  return ready;
}
