// What the user reads when a command did not go through: the action in
// words, then why. Every place that reports a command's failure (a dialog,
// the line under a field, the notice) takes its sentence from here, so no
// command's code name ever reaches the user.

import type { CommandName, CommandOutcome } from "./contract";

/** For each command, what was not done, as the sentence's opening. */
export const failedActions: { readonly [K in CommandName]: string } = {
  createFloor: "No se creó el piso",
  updateFloor: "No se guardaron los ajustes del piso",
  archiveFloor: "No se archivó el piso",
  restoreFloor: "No se recuperó el piso",
  setFloorLogo: "No se cambió el logo del piso",
  createAgent: "No se creó el agente",
  updateAgent: "No se guardaron los cambios del agente",
  moveAgent: "No se movió al agente de piso",
  retireAgent: "No se retiró al agente",
  restoreAgent: "No se recuperó al agente",
  releaseAgent: "No se mandó al agente a la plantilla",
  hireAgent: "No se contrató al agente",
  pauseAgent: "No se pausó al agente",
  resumeAgent: "No se reanudó al agente",
  interruptAgent: "No se detuvo al agente",
  sendMessage: "No se envió el mensaje",
  resolveApproval: "No se respondió a la petición de aprobación",
  undoCheckpoint: "No se deshizo su último turno",
  createTask: "No se creó la tarea",
  updateTask: "No se cambió la tarea",
  startTask: "No se le pasó la tarea al agente",
  setNotebook: "No se guardó el cuaderno",
  setEconomySettings: "No se guardaron los ajustes de la economía",
  saveRole: "No se guardó el rol",
  importProject: "No se importó el proyecto",
  saveSetup: "No se guardó la configuración inicial",
  installHooks: "No se instalaron los visitantes",
  claudeLogin: "No se empezó el inicio de sesión con Claude",
  claudeLoginCode: "No se envió el código de inicio de sesión",
  setAuth: "No se cambió cómo trabajan los agentes de Claude",
  backupNow: "No se hizo la copia de seguridad",
  exportBuilding: "No se exportó el calvorna",
  restoreBackup: "No se preparó la restauración",
};

/** A backend's own reason as a sentence of its own: a capital first letter, and a full stop when it has no final mark. */
function asSentence(text: string): string {
  const opened = text.replace(/^([¿¡"«]*)(\p{Ll})/u, (_, marks: string, letter: string) => marks + letter.toUpperCase());
  return /[.!?…]$/.test(opened) ? opened : `${opened}.`;
}

/** What the user is told about one command's outcome; null when it was accepted. */
export function failureSentence(name: CommandName, outcome: CommandOutcome): string | null {
  const action = failedActions[name];
  switch (outcome.kind) {
    case "accepted":
      return null;
    case "notDelivered":
      return `${action}: no hay conexión con el backend. Inténtalo cuando vuelva.`;
    case "noAnswer":
      return `${action}: el backend no respondió.`;
    case "refused": {
      const reason = outcome.error?.trim();
      return reason ? `${action}. ${asSentence(reason)}` : `${action}: el backend lo rechazó.`;
    }
  }
}
