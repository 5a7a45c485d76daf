import { useEffect, useState, type FormEvent } from "react";
import { backendQueries, sendCommand, type ImportProposal } from "../core/link";
import { exampleFolder } from "../core/baseFolder";
import { appStore, useAppStore } from "../core/store";
import { Field } from "../controls/Field";
import { FloorColorSwatches } from "./FloorColorSwatches";
import {
  baseDirOf,
  firstUnusedColor,
  newFloorMessages,
  previewAgentCount,
  previewProposal,
  projectFound,
  projectParts,
  proposedFolder,
} from "./floorForm";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import "../controls/fields.css";
import "./floors.css";

/** A folder is previewed once it stops changing for this long. */
export const previewDelayMs = 300;
const previewMinLength = 4;

interface FolderPreview {
  folder: string;
  proposal: ImportProposal;
}

/**
 * Asks what project the folder already holds, once the folder has rested.
 * An answer for a folder that is no longer current, or that arrives after
 * the dialog closed, is dropped.
 */
function useProjectPreview(folder: string): ImportProposal | null {
  const [preview, setPreview] = useState<FolderPreview | null>(null);
  useEffect(() => {
    if (folder.length < previewMinLength) return;
    let current = true;
    const timer = setTimeout(() => {
      void backendQueries.importPreview(folder).then((answer) => {
        if (!current) return;
        const proposal = previewProposal(answer);
        setPreview(proposal ? { folder, proposal } : null);
      });
    }, previewDelayMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [folder]);
  return preview && preview.folder === folder ? preview.proposal : null;
}

/** "Nuevo piso": name, colour and folder of a new floor, and the project its folder may hold. */
export function NewFloorDialog({ onClose }: { onClose(): void }) {
  const floors = useAppStore((s) => s.floors);
  const setup = useAppStore((s) => s.setup);
  const [name, setName] = useState("");
  const [color, setColor] = useState(() => firstUnusedColor(appStore.getState().floors));
  // Absent while the folder follows the name; the user's text from the first edit on.
  const [editedFolder, setEditedFolder] = useState<string | null>(null);
  const [tried, setTried] = useState(false);
  const [importProject, setImportProject] = useState(true);
  const delivery = useDelivery();

  const followsName = editedFolder === null;
  const folder = followsName ? proposedFolder(baseDirOf(setup), name, floors) : editedFolder;
  const trimmedFolder = folder.trim();
  const proposal = useProjectPreview(trimmedFolder);
  const found = projectFound(proposal);
  const messages = newFloorMessages(floors, name, folder, followsName);
  const valid = messages.name === null && messages.folder === null;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setTried(true);
    if (!valid || delivery.sending) return;
    const importing = found && importProject;
    const rosterNext = importing && previewAgentCount(proposal) > 0;
    const floor = { name: name.trim(), color, rootPath: trimmedFolder, importProject: importing };
    delivery.deliver(sendCommand("createFloor", floor), () => {
      if (rosterNext) appStore.getState().openDialog({ kind: "roster", rootPath: trimmedFolder });
      else onClose();
    });
  };

  return (
    <form className="dialog-form" onSubmit={submit} noValidate>
      <div className="dialog-body">
        <Field label="Nombre" error={tried && messages.name}>
          {(control) => (
            <input
              {...control}
              type="text"
              value={name}
              placeholder="Cliente nuevo"
              autoFocus
              onChange={(event) => setName(event.target.value)}
            />
          )}
        </Field>
        <div className="field">
          <span className="field-label">Color</span>
          <FloorColorSwatches mode="radio" value={color} onChange={setColor} />
        </div>
        <Field label="Carpeta del piso (se crea si no existe)" error={tried && messages.folder}>
          {(control) => (
            <input
              {...control}
              type="text"
              className="mono"
              value={folder}
              placeholder={exampleFolder("cliente")}
              spellCheck={false}
              onChange={(event) => setEditedFolder(event.target.value)}
            />
          )}
        </Field>
        {found && proposal && (
          <label className="project-found">
            <input type="checkbox" checked={importProject} onChange={(event) => setImportProject(event.target.checked)} />
            <span>Esta carpeta ya tiene un proyecto. Importar: {projectParts(proposal).join(" · ")}</span>
          </label>
        )}
        <DeliveryFailure failure={delivery.failure} />
      </div>
      <div className="dialog-buttons">
        <button type="button" className="btn" onClick={onClose}>
          Cancelar
        </button>
        <button type="submit" className="btn btn-main" disabled={(tried && !valid) || delivery.sending}>
          {delivery.sending ? "Creando…" : "Crear piso"}
        </button>
      </div>
    </form>
  );
}
