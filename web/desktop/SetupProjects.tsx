import { backendCommands, type ScannedProject } from "../core/link";
import { projectFloorColors } from "./setupPaths";

interface Props {
  baseDir: string;
  projects: readonly ScannedProject[] | null;
  chosen: ReadonlySet<string>;
  created: number;
  onScan(): void;
  onToggle(rootPath: string): void;
  /** Marks the projects just sent as floors and records how many were sent. */
  onCreated(rootPaths: readonly string[]): void;
}

/** Set by the page on projects it has just asked to become floors, before the backend reports them. */
export const pendingFloorId = "nuevo";

function projectFacts(project: ScannedProject): string {
  return [
    project.agents !== 0 ? `${project.agents} agentes` : "",
    project.instructions.join(" y "),
    project.docs ? "documentación" : "",
    project.floorId ? "ya es un piso" : "",
  ]
    .filter((part) => part !== "")
    .join(" · ");
}

/** Section 6: the projects found in the base folder, made into floors on request. */
export function SetupProjects({ baseDir, projects, chosen, created, onScan, onToggle, onCreated }: Props) {
  const base = baseDir.trim();
  const creatable = (projects ?? []).filter((project) => !project.floorId && chosen.has(project.rootPath));

  const create = () => {
    creatable.forEach((project, index) =>
      backendCommands.createFloor({
        name: project.name,
        color: projectFloorColors[index % projectFloorColors.length],
        rootPath: project.rootPath,
        importProject: true,
      }),
    );
    onCreated(creatable.map((project) => project.rootPath));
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
        <button type="button" className="btn" disabled={base.length < 3} onClick={onScan}>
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
              </li>
            ))}
          </ul>
          <div>
            <button type="button" className="btn" disabled={creatable.length === 0} onClick={create}>
              Crear los pisos elegidos
            </button>
          </div>
        </>
      )}
      {created > 0 && (
        <p className="muted-note">
          {created === 1 ? `${created} piso creado` : `${created} pisos creados`}. Sus agentes quedan en la plantilla de
          cada piso (Más → Plantilla) para que contrates a los que quieras.
        </p>
      )}
    </section>
  );
}
