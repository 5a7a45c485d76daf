// The number fields of the economy settings form and how a typed text becomes
// a setting. Fields the user did not touch keep their stored value exactly,
// so a quality bonus of 0.125 (shown rounded as 13) is sent back as 0.125.

import { roundHalfUp, sizeLabels } from "../core/economy";
import type { EconomySettings, TaskSize } from "../core/records";
import { roleLabel, type RoleTable } from "../core/roles";

export interface NumberField {
  /** Unique within the form; also the key of the typed text. */
  key: string;
  label: string;
  /** Shown as a whole percentage and stored as a fraction. */
  percent: boolean;
  read(settings: EconomySettings): number;
  write(settings: EconomySettings, value: number): EconomySettings;
}

export interface FieldGroup {
  title: string;
  fields: NumberField[];
}

const taskSizes: readonly TaskSize[] = ["S", "M", "L"];

export function settingsGroups(settings: EconomySettings, roles: RoleTable): FieldGroup[] {
  return [
    {
      title: "Tareas",
      fields: [
        ...taskSizes.map(
          (size): NumberField => ({
            key: `taskValue.${size}`,
            label: sizeLabels[size],
            percent: false,
            read: (s) => s.taskValue[size],
            write: (s, value) => ({ ...s, taskValue: { ...s.taskValue, [size]: value } }),
          }),
        ),
        {
          key: "qualityBonus",
          label: "Bonus de calidad (%)",
          percent: true,
          read: (s) => s.qualityBonus,
          write: (s, value) => ({ ...s, qualityBonus: value }),
        },
      ],
    },
    {
      title: "Sueldo diario por rol",
      fields: [
        ...Object.keys(settings.salary).map(
          (role): NumberField => ({
            key: `salary.${role}`,
            label: roleLabel(roles, role),
            percent: false,
            read: (s) => s.salary[role] ?? 0,
            write: (s, value) => ({ ...s, salary: { ...s.salary, [role]: value } }),
          }),
        ),
        {
          key: "defaultSalary",
          label: "Roles nuevos",
          percent: false,
          read: (s) => s.defaultSalary,
          write: (s, value) => ({ ...s, defaultSalary: value }),
        },
      ],
    },
    {
      title: "Alquiler y capital",
      fields: [
        {
          key: "rentRate",
          label: "Alquiler semanal (%)",
          percent: true,
          read: (s) => s.rentRate,
          write: (s, value) => ({ ...s, rentRate: value }),
        },
        {
          key: "floorCapital",
          label: "Capital de un piso nuevo",
          percent: false,
          read: (s) => s.floorCapital,
          write: (s, value) => ({ ...s, floorCapital: value }),
        },
      ],
    },
  ];
}

/** What a field shows for a stored value: percentages as a whole number of per cent. */
export function shownValue(field: NumberField, settings: EconomySettings): string {
  const value = field.read(settings);
  return String(field.percent ? roundHalfUp(value * 100) : value);
}

/** A typed number; an empty text, a text that is no number and a negative number all count as 0. */
export function typedNumber(text: string): number {
  const trimmed = text.trim();
  const value = trimmed === "" ? 0 : Number(trimmed);
  return Number.isFinite(value) && value > 0 ? value : 0;
}

/** The whole record to send: the stored settings with the touched fields replaced, everything else as stored. */
export function editedSettings(
  base: EconomySettings,
  groups: readonly FieldGroup[],
  typed: Readonly<Record<string, string>>,
): EconomySettings {
  let settings = base;
  for (const field of groups.flatMap((group) => group.fields)) {
    if (!Object.hasOwn(typed, field.key)) continue;
    const value = typedNumber(typed[field.key]);
    settings = field.write(settings, field.percent ? value / 100 : value);
  }
  return settings;
}
