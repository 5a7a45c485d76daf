import { sendCommand, type ScannedProject } from "../core/link";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { floorsCreated, projectFacts, projectFloorColors } from "./setupPaths";

interface Props {
  baseDir: string;
  projects: readonly ScannedProject[] | null;
  chosen: ReadonlySet<string>;
  created: number;
  /** Why a project's floor was not made, by the project's folder. */
  refused: ReadonlyMap<string, string>;
  onScan(): void;
  onToggle(rootPath: string): void;
  /** Marks a project whose floor the backend took as a floor, and counts it. */
  onCreated(rootPath: string): void;
  onRefused(rootPath: string, reason: string): void;
}

/** Set by the page on projects the backend has taken as floors, before it reports them. */
export const pendingFloorId = "nuevo";

/**
 * Section 6: the projects found in the base folder, made into floors on
 * request. A project becomes "ya es un piso" once the backend took its floor;
 * one it did not take stays chosen, with the reason on its line.
 */
export function SetupProjects({ baseDir, projects, chosen, created, refused, onScan, onToggle, onCreated, onRefused }: Props) {
  const delivery = useDelivery();
  const base = baseDir.trim();
  const creatable = (projects ?? []).filter((project) => !project.floorId && chosen.has(project.rootPath));

  const create = () => {
    creatable.forEach((project, index) => {
      const floor = {
        name: project.name,
        color: projectFloorColors[index % projectFloorColors.length],
        rootPath: project.rootPath,
        importProject: true,
      };
      delivery.deliver(
        sendCommand("createFloor", floor),
        () => onCreated(project.rootPath),
        (reason) => onRefused(project.rootPath, reason),
      );
    });
  };

  return (
    <section className="setup-section">
      <h3>6. Tus pisos</h3>
      <p className="muted-note">
        El calvorna empieza vacío. Si en la carpeta base ya tienes proyectos (con agentes de Claude Code, CLAUDE.md o
        documentación), cada uno puede ser un piso con todo importado. También puedes crear pisos después con «+ Nuevo
        piso».
      </p>
      <div>
        <button type="button" className="btn setup-scan" disabled={base.length < 3} onClick={onScan}>
          Buscar proyectos en {base || "la carpeta base"}
        </button>
      </div>
      {projects !== null && projects.length === 0 && <p className="muted-note">No hay proyectos en esa carpeta.</p>}
      {projects !== null && projects.length > 0 && (
        <>
          <ul className="setup-projects">
            {projects.map((project) => (
              <li key={project.rootPath}>
                <label className="check-row">
                  <input
                    type="checkbox"
                    disabled={Boolean(project.floorId)}
                    checked={Boolean(project.floorId) || chosen.has(project.rootPath)}
                    onChange={() => onToggle(project.rootPath)}
                  />
                  <span>
                    <b>{project.name}</b> <small className="check-detail">{projectFacts(project)}</small>
                  </span>
                </label>
                {!project.floorId && <DeliveryFailure failure={refused.get(project.rootPath) ?? null} />}
              </li>
            ))}
          </ul>
          <div>
            <button type="button" className="btn" disabled={creatable.length === 0 || delivery.sending} onClick={create}>
              Crear los pisos elegidos
            </button>
          </div>
        </>
      )}
      {created > 0 && (
        <p className="muted-note">
          {floorsCreated(created)}. Sus agentes quedan en la plantilla de
          cada piso (Más → Plantilla) para que contrates a los que quieras.
        </p>
      )}
    </section>
  );
}
