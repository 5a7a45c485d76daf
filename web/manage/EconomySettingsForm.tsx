import { useState } from "react";
import { sendCommand } from "../core/link";
import type { EconomySettings } from "../core/records";
import { useAppStore } from "../core/store";
import { DeliveryFailure, useDelivery } from "../controls/useDelivery";
import { editedSettings, settingsGroups, shownValue } from "./economySettingsFields";

interface Draft {
  /** The stored settings this draft was made from. */
  base: EconomySettings;
  enabled: boolean;
  operations: boolean;
  /** The texts of the number fields the user typed in, by field key. */
  typed: Readonly<Record<string, string>>;
}

const freshDraft = (settings: EconomySettings): Draft => ({
  base: settings,
  enabled: settings.enabled,
  operations: settings.operations,
  typed: {},
});

/**
 * The only editor of the economy's settings. It starts over from the stored
 * settings whenever they change (a save comes back as "economy.settings"), and
 * sends the whole record, the settings it does not show unchanged. A save
 * that does not go through keeps the edits and says why.
 */
export function EconomySettingsForm({ settings }: { settings: EconomySettings }) {
  const [draft, setDraft] = useState(() => freshDraft(settings));
  const current = draft.base === settings ? draft : freshDraft(settings);
  if (current !== draft) setDraft(current);
  const roles = useAppStore((s) => s.roles);
  const groups = settingsGroups(settings, roles);
  const delivery = useDelivery();

  const type = (key: string, text: string) => {
    // A negative number counts as 0; the field says so at once instead of refusing the form.
    const kept = Number(text) < 0 ? "0" : text;
    setDraft({ ...current, typed: { ...current.typed, [key]: kept } });
  };

  return (
    <form
      className="economy-settings"
      onSubmit={(event) => {
        event.preventDefault();
        if (delivery.sending) return;
        const edited = editedSettings(settings, groups, current.typed);
        delivery.deliver(sendCommand("setEconomySettings", { ...edited, enabled: current.enabled, operations: current.operations }));
      }}
    >
      <label className="check-line">
        <input
          type="checkbox"
          checked={current.enabled}
          onChange={(event) => setDraft({ ...current, enabled: event.target.checked })}
        />
        Modo juego (cajas, facturas, sueldos y alquiler)
      </label>
      <label className="check-line">
        <input
          type="checkbox"
          checked={current.operations}
          onChange={(event) => setDraft({ ...current, operations: event.target.checked })}
        />
        {`Gastos de operación: el costo estimado de Claude se descuenta de la caja (${settings.usdToCurrency} ${settings.currency} por USD)`}
      </label>
      {groups.map((group) => (
        <fieldset key={group.title} className="settings-group">
          <legend>{group.title}</legend>
          <div className="settings-fields">
            {group.fields.map((field) => (
              <label key={field.key} className="field">
                <span className="field-label">{field.label}</span>
                <input
                  type="number"
                  min={0}
                  max={field.percent ? 100 : undefined}
                  step={1}
                  value={current.typed[field.key] ?? shownValue(field, settings)}
                  onChange={(event) => type(field.key, event.target.value)}
                />
              </label>
            ))}
          </div>
        </fieldset>
      ))}
      <p className="muted-note">
        Los cambios solo afectan a lo que pase desde ahora; no se recalculan movimientos viejos.
      </p>
      <DeliveryFailure failure={delivery.failure} />
      <div className="form-buttons">
        <button type="button" className="btn" onClick={() => setDraft(freshDraft(settings))}>
          Deshacer
        </button>
        <button type="submit" className="btn btn-main" disabled={delivery.sending}>
          {delivery.sending ? "Guardando…" : "Guardar"}
        </button>
      </div>
    </form>
  );
}
