import type { CommandName, CommandSet } from "./contract";

/** How many arguments each command takes on the wire; optional trailing ones count, so the list length never varies. */
export type CommandArity<K extends CommandName> = Required<Parameters<CommandSet[K]>>["length"];

export const commandArity: { readonly [K in CommandName]: CommandArity<K> } = {
  createFloor: 1,
  updateFloor: 2,
  archiveFloor: 1,
  restoreFloor: 1,
  setFloorLogo: 2,
  createAgent: 1,
  updateAgent: 2,
  moveAgent: 2,
  retireAgent: 1,
  restoreAgent: 1,
  releaseAgent: 1,
  hireAgent: 1,
  pauseAgent: 1,
  resumeAgent: 1,
  interruptAgent: 1,
  sendMessage: 2,
  resolveApproval: 2,
  undoCheckpoint: 1,
  createTask: 1,
  updateTask: 2,
  startTask: 1,
  setNotebook: 2,
  setEconomySettings: 1,
  saveRole: 1,
  importProject: 1,
  saveSetup: 1,
  installHooks: 0,
  claudeLogin: 0,
  claudeLoginCode: 1,
  setAuth: 2,
  backupNow: 1,
  exportBuilding: 0,
  restoreBackup: 1,
};

export const commandNames = Object.keys(commandArity) as CommandName[];

export const commandAckTimeoutMs = 10_000;

/** The argument list of a call cut or padded to the command's length; nothing missing travels as undefined. */
export function fixedArguments(name: CommandName, args: readonly unknown[]): unknown[] {
  return Array.from({ length: commandArity[name] }, (_, index) => args[index]);
}
