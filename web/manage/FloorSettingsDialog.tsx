import { useState, type FormEvent } from "react";
import { useShallow } from "zustand/react/shallow";
import { exampleFolder } from "../core/baseFolder";
import { floorColors } from "../core/floorColor";
import { sendCommand } from "../core/link";
import type { Floor } from "../core/records";
import { useAppStore } from "../core/store";
import { Field } from "../controls/Field";
import { FloorColorSwatches } from "./FloorColorSwatches";
import { floorChanges, floorSettingsValid, folderChangeNote, type FloorSettingsForm } from "./floorForm";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import "../controls/fields.css";
import "./floors.css";

interface FloorSettingsDialogProps {
  floorId: string;
  onClose(): void;
}

/** "Ajustes del piso": name, colour and folder of a floor. */
export function FloorSettingsDialog({ floorId, onClose }: FloorSettingsDialogProps) {
  const floor = useAppStore((s) => (Object.hasOwn(s.floors, floorId) ? s.floors[floorId] : undefined));
  if (!floor) {
    return (
      <div className="dialog-body">
        <p className="dialog-muted">Ese piso ya no existe.</p>
      </div>
    );
  }
  return <FloorSettingsForm floor={floor} onClose={onClose} />;
}

function FloorSettingsForm({ floor, onClose }: { floor: Floor; onClose(): void }) {
  // The floor as it was at opening gives the fields; later updates never overwrite what is being edited.
  const [form, setForm] = useState<FloorSettingsForm>(() => ({
    name: floor.name,
    color: floor.color || floorColors[0],
    folder: floor.rootPath,
    createFolder: true,
  }));
  const agents = useAppStore(useShallow((s) => Object.values(s.agents).filter((agent) => agent.floorId === floor.id)));
  const simulated = useAppStore((s) => s.source === "sim");
  const change = (fields: Partial<FloorSettingsForm>) => setForm((old) => ({ ...old, ...fields }));
  const folderChanged = form.folder.trim() !== floor.rootPath;
  const valid = floorSettingsValid(form);
  const delivery = useDelivery();

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!valid || delivery.sending) return;
    delivery.deliver(sendCommand("updateFloor", floor.id, floorChanges(floor, form)), onClose);
  };

  return (
    <form className="dialog-form" onSubmit={submit} noValidate>
      <div className="dialog-body">
        <Field label="Nombre">
          {(control) => (
            <input {...control} type="text" value={form.name} maxLength={60} onChange={(event) => change({ name: event.target.value })} />
          )}
        </Field>
        <div className="field">
          <span className="field-label">Color</span>
          <FloorColorSwatches mode="toggle" value={form.color} onChange={(color) => change({ color })} />
        </div>
        <Field label="Carpeta del piso">
          {(control) => (
            <input
              {...control}
              type="text"
              className="mono"
              value={form.folder}
              placeholder={exampleFolder("cliente")}
              spellCheck={false}
              onChange={(event) => change({ folder: event.target.value })}
            />
          )}
        </Field>
        {folderChanged && (
          <>
            <label className="check-line">
              <input
                type="checkbox"
                checked={form.createFolder}
                onChange={(event) => change({ createFolder: event.target.checked })}
              />
              Crear la carpeta si no existe
            </label>
            <p className="dialog-muted folder-note">{folderChangeNote(floor, agents, simulated)}</p>
          </>
        )}
        <DeliveryFailure failure={delivery.failure} />
      </div>
      <div className="dialog-buttons">
        <button type="button" className="btn" onClick={onClose}>
          Cancelar
        </button>
        <button type="submit" className="btn btn-main" disabled={!valid || delivery.sending}>
          Guardar
        </button>
      </div>
    </form>
  );
}
