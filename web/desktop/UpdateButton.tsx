import { useEffect, useRef, useState } from "react";
import { updateChecksEnabled } from "../bridge/updatePreference";
import { appStore } from "../core/store";
import { useBarTooltip } from "../controls/useBarPopup";
import {
  askForUpdate,
  askedCheckText,
  checkForUpdatesEvent,
  checkPeriodMs,
  installUpdate,
  updateFailureText,
  type PendingUpdate,
} from "./updates";
import "./desktop.css";

type Progress = { installing: false } | { installing: true; percent: number | null };

/** The top bar's offer of a newer version: checked on mount, on request and every 6 hours. */
export function UpdateButton() {
  const [offer, setOffer] = useState<PendingUpdate | null>(null);
  const [progress, setProgress] = useState<Progress>({ installing: false });
  const mounted = useRef(true);
  const checkNow = useRef(() => {});

  useEffect(() => {
    mounted.current = true;
    let asked = 0;
    const say = (text: string) => appStore.getState().setNotice(text);
    // A check the user asked for from the menu says what it found; the others stay quiet.
    const check = (askedByUser = false) => {
      if (!updateChecksEnabled()) {
        if (askedByUser) say(askedCheckText("checks-off"));
        return;
      }
      const question = ++asked;
      void askForUpdate().then((answer) => {
        if (!mounted.current || question !== asked) return;
        setOffer(answer.found === "offer" ? answer.offer : null);
        if (askedByUser) say(askedCheckText(answer));
      });
    };
    const checkAsked = () => check(true);
    checkNow.current = check;
    check();
    window.addEventListener(checkForUpdatesEvent, checkAsked);
    const timer = setInterval(check, checkPeriodMs);
    return () => {
      mounted.current = false;
      window.removeEventListener(checkForUpdatesEvent, checkAsked);
      clearInterval(timer);
    };
  }, []);
  const tooltip = useBarTooltip(offer && (offer.body ? `Novedades:\n${offer.body}` : `Versión ${offer.version}`));

  if (!offer) return null;

  const install = () => {
    if (!window.confirm(`¿Actualizar NIRAL a la versión ${offer.version}? Se guarda una copia del calvorna y la app se reinicia.`)) {
      return;
    }
    setProgress({ installing: true, percent: null });
    installUpdate(offer, (percent) => mounted.current && setProgress({ installing: true, percent })).then(
      (went) => {
        if (!went && mounted.current) setProgress({ installing: false });
      },
      (error: unknown) => {
        console.warn("[actualizaciones]", error);
        // The shell forgets an offer whose installation failed: the button offers
        // only what a new check finds, so no press backs up for an offer that cannot be installed.
        if (mounted.current) {
          setProgress({ installing: false });
          setOffer(null);
          checkNow.current();
        }
        window.alert(`No se pudo actualizar: ${updateFailureText(error)}`);
      },
    );
  };

  const label = !progress.installing
    ? `Actualizar a ${offer.version}`
    : progress.percent
      ? `Actualizando ${progress.percent}%`
      : "Actualizando…";
  return (
    <button
      type="button"
      className="chip source update"
      title={tooltip}
      disabled={progress.installing}
      onClick={install}
    >
      {label}
    </button>
  );
}
