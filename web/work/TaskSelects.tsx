import type { ListedAgent } from "../core/listedAgents";
import type { RoleTable } from "../core/roles";
import { agentOptionLabel, type SizeOption } from "./taskBoard";

/**
 * A choice of agent: none (`noneLabel`), then someone off the team who is
 * chosen already, then the team. The roles come from the board, which reads
 * them once for all its cards. With `onlyChosen` it holds just the chosen
 * option: the board's cards hold the rest back until the user comes near.
 */
export function AgentSelect({
  label,
  noneLabel,
  value,
  team,
  outsider,
  roles,
  disabled,
  onlyChosen = false,
  onChange,
}: {
  label: string;
  noneLabel: string;
  value: string;
  team: readonly ListedAgent[];
  outsider?: ListedAgent;
  roles: RoleTable;
  disabled?: boolean;
  onlyChosen?: boolean;
  onChange(agentId: string): void;
}) {
  const shown = (agentId: string) => !onlyChosen || agentId === value;
  return (
    <select aria-label={label} disabled={disabled} value={value} onChange={(event) => onChange(event.target.value)}>
      {shown("") && <option value="">{noneLabel}</option>}
      {outsider && shown(outsider.id) && <option value={outsider.id}>{agentOptionLabel(outsider, roles)}</option>}
      {team.filter((agent) => shown(agent.id)).map((agent) => (
        <option key={agent.id} value={agent.id}>
          {agentOptionLabel(agent, roles)}
        </option>
      ))}
    </select>
  );
}

/** A task's size, each with what it bills when the task is closed; with `onlyChosen`, just the chosen one. */
export function SizeSelect<T extends string>({
  value,
  options,
  disabled,
  onlyChosen = false,
  onChange,
}: {
  value: T;
  options: readonly SizeOption[];
  disabled?: boolean;
  onlyChosen?: boolean;
  onChange(size: T): void;
}) {
  return (
    <select
      aria-label="Tamaño"
      title="Cuánto se factura al cerrarla"
      disabled={disabled}
      value={value}
      onChange={(event) => onChange(event.target.value as T)}
    >
      {options.filter((option) => !onlyChosen || option.value === value).map((option) => (
        <option key={option.value} value={option.value}>
          {option.label}
        </option>
      ))}
    </select>
  );
}
