import { useEffect, useRef, useState, type FormEvent } from "react";
import { backendQueries, sendCommand, type EnvironmentCheck, type ScannedProject } from "../core/link";
import { useAppStore } from "../core/store";
import { readAutostart, type AutostartState } from "../bridge/autostart";
import { SetupAuth } from "./SetupAuth";
import { SetupEnvironment } from "./SetupEnvironment";
import { joinFolder } from "../core/format";
import { pendingFloorId, SetupProjects } from "./SetupProjects";
import { SetupStartup } from "./SetupStartup";
import { insideDesktopShell } from "../bridge/shell";
import { defaultBaseDir } from "../core/baseFolder";
import { updateChecksEnabled } from "../bridge/updatePreference";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import "./desktop.css";

/** The first-run setup form; everything but the three texts reaches the backend as soon as it is pressed. */
export function SetupWizard({ onClose }: { onClose?: () => void }) {
  const setup = useAppStore((s) => s.setup);
  const auth = useAppStore((s) => s.auth);
  const login = useAppStore((s) => s.claudeLogin);
  const insideShell = insideDesktopShell();

  const [baseDir, setBaseDir] = useState(() => setup?.baseDir || defaultBaseDir());
  const [ownerName, setOwnerName] = useState(setup?.ownerName ?? "");
  const [companyName, setCompanyName] = useState(setup?.companyName ?? "");
  const [checks, setChecks] = useState<readonly EnvironmentCheck[] | null>(null);
  const [autostart, setAutostart] = useState<AutostartState | null>(null);
  const [updates, setUpdates] = useState(updateChecksEnabled);
  const [projects, setProjects] = useState<ScannedProject[] | null>(null);
  const [chosen, setChosen] = useState<ReadonlySet<string>>(new Set());
  const [created, setCreated] = useState(0);
  const [refused, setRefused] = useState<ReadonlyMap<string, string>>(new Map());
  const delivery = useDelivery();

  // Answers and timers outlive neither the dialog nor a newer question.
  const open = useRef(true);
  const environmentAsked = useRef(0);
  const scanAsked = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const askEnvironment = () => {
    const asked = ++environmentAsked.current;
    void backendQueries.environment().then((answer) => {
      if (open.current && asked === environmentAsked.current) setChecks(answer);
    });
  };
  const recheck = () => {
    setChecks(null);
    askEnvironment();
  };
  const recheckAfter = (ms: number) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      if (open.current) recheck();
    }, ms);
    timers.current.add(timer);
  };
  // Unknown (the box disabled) until the shell has answered.
  const followAutostart = (state: Promise<AutostartState>) => {
    setAutostart(null);
    void state.then((value) => open.current && setAutostart(value));
  };

  useEffect(() => {
    open.current = true;
    askEnvironment();
    if (insideShell) followAutostart(readAutostart());
    const pending = timers.current;
    return () => {
      open.current = false;
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
    // Asked once per opening of the dialog.
  }, []);

  // A sign-in that has just completed changes what the checks say.
  const loginState = login?.state ?? null;
  const previousLoginState = useRef(loginState);
  useEffect(() => {
    if (loginState === "done" && previousLoginState.current !== "done") askEnvironment();
    previousLoginState.current = loginState;
  }, [loginState]);

  if (!setup) {
    return (
      <div className="dialog-body">
        <p>La configuración inicial necesita el backend (server/).</p>
      </div>
    );
  }

  const base = baseDir.trim();
  const canSave = base.length >= 3;

  const scan = () => {
    setProjects(null);
    setCreated(0);
    setRefused(new Map());
    const asked = ++scanAsked.current;
    void backendQueries.scanProjects(base).then((answer) => {
      if (!open.current || asked !== scanAsked.current) return;
      setProjects(answer);
      setChosen(new Set(answer.filter((project) => !project.floorId).map((project) => project.rootPath)));
    });
  };

  // The dialog closes once the backend took the setup; until then what was typed stays.
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!canSave || delivery.sending) return;
    const saved = { done: true, baseDir: base, ownerName: ownerName.trim(), companyName: companyName.trim() };
    delivery.deliver(sendCommand("saveSetup", saved), () => onClose?.());
  };

  return (
    <form className="setup-form" onSubmit={submit}>
      <div className="dialog-body setup-wizard">
        {!setup.done && (
          <p className="setup-welcome">
            Bienvenido al calvorna. Repasa esto una vez y listo; se puede cambiar después desde Más → Configuración
            inicial.
          </p>
        )}
        <section className="setup-section">
          <h3>1. Tú y tu empresa</h3>
          <div className="setup-row">
            <label className="setup-field">
              <span>Tu nombre (así te llaman los agentes)</span>
              <input value={ownerName} maxLength={40} placeholder="Ana" onChange={(e) => setOwnerName(e.target.value)} />
            </label>
            <label className="setup-field">
              <span>Tu empresa (va en el vestíbulo)</span>
              <input
                value={companyName}
                maxLength={60}
                placeholder="Mi empresa"
                onChange={(e) => setCompanyName(e.target.value)}
              />
            </label>
          </div>
        </section>
        <section className="setup-section">
          <h3>2. Carpeta base del calvorna</h3>
          <p className="muted-note">Los pisos nuevos se crean dentro: {joinFolder(baseDir, "nombre-del-piso")}</p>
          <input
            className="mono setup-base-folder"
            aria-label="Carpeta base"
            spellCheck={false}
            value={baseDir}
            onChange={(e) => setBaseDir(e.target.value)}
          />
        </section>
        <SetupEnvironment checks={checks} auth={auth} login={login} onRecheck={recheck} recheckAfter={recheckAfter} />
        <SetupAuth auth={auth} recheckAfter={recheckAfter} />
        <SetupStartup
          insideShell={insideShell}
          autostart={autostart}
          onAutostart={followAutostart}
          updates={updates}
          onUpdates={setUpdates}
        />
        <SetupProjects
          baseDir={baseDir}
          projects={projects}
          chosen={chosen}
          created={created}
          onScan={scan}
          onToggle={(rootPath) =>
            setChosen((current) => {
              const next = new Set(current);
              if (!next.delete(rootPath)) next.add(rootPath);
              return next;
            })
          }
          refused={refused}
          onCreated={(rootPath) => {
            setCreated((count) => count + 1);
            setProjects((current) =>
              (current ?? []).map((project) => (project.rootPath === rootPath ? { ...project, floorId: pendingFloorId } : project)),
            );
          }}
          onRefused={(rootPath, reason) => setRefused((current) => new Map(current).set(rootPath, reason))}
        />
      </div>
      <div className="dialog-buttons">
        <DeliveryFailure failure={delivery.failure} />
        <button type="submit" className="btn btn-main" disabled={!canSave || delivery.sending}>
          {setup.done ? "Guardar" : "Empezar"}
        </button>
      </div>
    </form>
  );
}
