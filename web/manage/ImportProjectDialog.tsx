import { useEffect, useRef, useState } from "react";
import type { DialogViewProps } from "../core/dialogs";
import { defaultBaseDir } from "../core/baseFolder";
import { joinFolder, modelLabel } from "../core/format";
import { backendQueries, sendCommand, type ImportAgent, type ImportProposal } from "../core/link";
import { roleIcon, roleLabel } from "../core/roles";
import { appStore, useAppStore } from "../core/store";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { Field, useFieldError } from "../controls/Field";
import { docsIndexLine } from "./floorForm";
import "../controls/fields.css";
import "./forms.css";
import "./roster.css";

export const importFloorColors = ["#C2456B", "#3E8E9E", "#5FA36A", "#7F77DD", "#D85A30", "#E0A23B", "#4E7FC4"] as const;
const defaultColor = importFloorColors[0];

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];

/** The importer's findings with every list a list, so a sparse answer shows as "nothing found". */
function proposalFrom(answer: ImportProposal): ImportProposal {
  return {
    ...answer,
    floorName: typeof answer.floorName === "string" ? answer.floorName : "",
    instructions: texts(answer.instructions),
    docs: texts(answer.docs),
    skills: texts(answer.skills),
    agents: answer.agents.filter((agent) => typeof agent?.file === "string" && typeof agent.model?.model === "string"),
  };
}

/** The agents ticked at first: new ones and those whose file changed since they were imported. */
const startingChoice = (agents: readonly ImportAgent[]) =>
  agents.filter((agent) => !agent.existingId || agent.changed === true).map((agent) => agent.file);

/** "Importar proyecto": reads a project folder and brings its instructions, docs and agents onto a floor. */
export function ImportProjectDialog({ request }: DialogViewProps<"import">) {
  const [folder, setFolder] = useState(() => request.rootPath ?? joinFolder(defaultBaseDir(), ""));
  const [preview, setPreview] = useState<ImportProposal | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [reading, setReading] = useState(false);
  const [chosen, setChosen] = useState<readonly string[]>([]);
  const [instructions, setInstructions] = useState(true);
  const [docs, setDocs] = useState(true);
  const [name, setName] = useState("");
  const [color, setColor] = useState<string>(defaultColor);
  // A failed reading is said under the folder, and the folder field is described by it.
  const folderError = useFieldError(error, "error-line");
  const delivery = useDelivery();
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const canRead = !reading && folder.trim().length >= 3;

  const read = async () => {
    if (!canRead) return;
    setReading(true);
    setError(null);
    const answer = await backendQueries.importPreview(folder.trim());
    // Closed while reading: the answer has nowhere to go.
    if (!open.current) return;
    setReading(false);
    if ("error" in answer) {
      setPreview(null);
      setError(answer.error);
      return;
    }
    const found = proposalFrom(answer);
    setPreview(found);
    setName(found.floorName);
    setChosen(startingChoice(found.agents));
    setInstructions(found.instructions.length > 0);
    setDocs(found.docs.length > 0);
  };

  const toggle = (file: string) =>
    setChosen((held) => (held.includes(file) ? held.filter((f) => f !== file) : [...held, file]));

  const importNow = () => {
    if (!preview || delivery.sending) return;
    const existing = preview.floorId;
    const request = {
      rootPath: preview.rootPath,
      floorName: existing ? preview.floorName : name.trim() || preview.floorName,
      color: existing ? defaultColor : color,
      agents: [...chosen],
      instructions,
      docs,
    };
    // Once the import is taken, the roster follows it to its floor: the
    // existing one, or the new one once it is created with this folder.
    delivery.deliver(sendCommand("importProject", request), () =>
      appStore.getState().openDialog(existing ? { kind: "roster", floorId: existing } : { kind: "roster", rootPath: preview.rootPath }),
    );
  };

  return (
    <div className="dialog-body import">
      <form
        className="import-folder"
        onSubmit={(event) => {
          event.preventDefault();
          void read();
        }}
      >
        <input
          {...folderError.control}
          type="text"
          aria-label="Carpeta del proyecto"
          spellCheck={false}
          value={folder}
          onChange={(event) => setFolder(event.target.value)}
        />
        <button type="submit" className="btn btn-main" disabled={!canRead}>
          {reading ? "Leyendo…" : "Ver qué hay"}
        </button>
      </form>
      <p className="muted-note">Solo se lee la carpeta: no se cambia nada en el proyecto.</p>
      {folderError.line}
      {preview && (
        <>
          {preview.floorId ? (
            <p className="import-existing">
              Va al piso existente <strong>{preview.floorName}</strong> (usa esa carpeta).
            </p>
          ) : (
            <div className="import-target">
              <Field label="Piso nuevo">
                {(control) => <input {...control} type="text" value={name} onChange={(event) => setName(event.target.value)} />}
              </Field>
              <div className="field">
                <span className="field-label">Color</span>
                <div className="swatches" role="group" aria-label="Color">
                  {importFloorColors.map((hex) => (
                    <button
                      key={hex}
                      type="button"
                      className="swatch"
                      aria-label={hex}
                      aria-pressed={hex === color}
                      style={{ background: hex }}
                      onClick={() => setColor(hex)}
                    />
                  ))}
                </div>
              </div>
            </div>
          )}
          <label className="check-line">
            <input
              type="checkbox"
              checked={instructions}
              disabled={preview.instructions.length === 0}
              onChange={(event) => setInstructions(event.target.checked)}
            />
            {`Instrucciones del piso: ${
              preview.instructions.length > 0 ? preview.instructions.join(" y ") : "no hay CLAUDE.md ni AGENTS.md"
            } (todos los agentes del piso las leen)`}
          </label>
          <label className="check-line">
            <input
              type="checkbox"
              checked={docs}
              disabled={preview.docs.length === 0}
              onChange={(event) => setDocs(event.target.checked)}
            />
            {docsIndexLine(preview.docs.length)}
          </label>
          {preview.skills.length > 0 && (
            <p className="muted-note">{`Skills del proyecto (se listan, no se cargan): ${preview.skills.join(", ")}`}</p>
          )}
          <h3 className="import-heading">{`Agentes (${chosen.length} de ${preview.agents.length})`}</h3>
          {preview.agents.length === 0 ? (
            <p className="muted-line">No hay agentes en .claude/agents.</p>
          ) : (
            <div className="import-agents">
              {preview.agents.map((agent) => (
                <ImportAgentRow key={agent.file} agent={agent} ticked={chosen.includes(agent.file)} onToggle={toggle} />
              ))}
            </div>
          )}
          <DeliveryFailure failure={delivery.failure} />
          <div className="form-buttons">
            <button type="button" className="btn" onClick={() => appStore.getState().openDialog(null)}>
              Cancelar
            </button>
            <button
              type="button"
              className="btn btn-main"
              disabled={(chosen.length === 0 && !instructions && !docs) || delivery.sending}
              onClick={importNow}
            >
              {delivery.sending ? "Importando…" : "Importar"}
            </button>
          </div>
        </>
      )}
    </div>
  );
}

function ImportAgentRow({
  agent,
  ticked,
  onToggle,
}: {
  agent: ImportAgent;
  ticked: boolean;
  onToggle: (file: string) => void;
}) {
  const roles = useAppStore((s) => s.roles);
  let sub = `${roleLabel(roles, agent.role)} · ${modelLabel(agent.model)}`;
  if (agent.fileModel && agent.fileModel !== agent.model.model) sub += ` (el archivo dice ${agent.fileModel})`;
  return (
    <label className="import-agent">
      <input type="checkbox" checked={ticked} onChange={() => onToggle(agent.file)} />
      <div>
        <span className="import-agent-name">{`${roleIcon(roles, agent.role)} ${agent.name}`}</span>{" "}
        <span className="import-agent-sub">{sub}</span>
        {agent.existingId && (
          <span className={agent.changed ? "import-tag import-tag-changed" : "import-tag"}>
            {agent.changed ? "cambiado en el proyecto" : "ya en la plantilla"}
          </span>
        )}
        {agent.description && <p className="import-agent-description">{agent.description}</p>}
      </div>
    </label>
  );
}
