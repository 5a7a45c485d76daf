// Checking for, downloading and installing a new version through the shell's
// updater. Outside the shell there are no updates.
import { outcomeOf, sendCommand } from "../core/link";
import { desktopShell, shellFailureCode } from "../bridge/shell";
import type { PendingUpdate } from "../bridge/shellAnswers";

export type { PendingUpdate };

/** Asks the update button to check now (the "Más" menu sends it). */
export const checkForUpdatesEvent = "niral:buscar-actualizaciones";

export const checkPeriodMs = 6 * 60 * 60 * 1000;

/** What one check found: a newer version, none, or no answer at all (outside the shell, or the check failed). */
export type UpdateCheck = { found: "offer"; offer: PendingUpdate } | { found: "none" } | { found: "nothing-known" };

export async function askForUpdate(): Promise<UpdateCheck> {
  const shell = desktopShell();
  if (!shell) return { found: "nothing-known" };
  try {
    const offer = await shell.call("plugin:updater|check");
    return offer ? { found: "offer", offer } : { found: "none" };
  } catch (error) {
    console.warn("[actualizaciones]", error);
    return { found: "nothing-known" };
  }
}

/** The newer version the shell offers, or null (also outside the shell and when the check fails). */
export async function checkForUpdate(): Promise<PendingUpdate | null> {
  const answer = await askForUpdate();
  return answer.found === "offer" ? answer.offer : null;
}

/** What a check the user asked for says, so that pressing "Buscar actualizaciones" never passes in silence. */
export function askedCheckText(answer: UpdateCheck | "checks-off"): string {
  if (answer === "checks-off") {
    return "La búsqueda de actualizaciones está desactivada: actívala en Más ▾ → Configuración inicial.";
  }
  switch (answer.found) {
    case "offer":
      return `Hay una versión nueva: ${answer.offer.version}. Pulsa «Actualizar a ${answer.offer.version}» arriba.`;
    case "none":
      return "No hay versiones nuevas: NIRAL está al día.";
    case "nothing-known":
      return "No se pudo buscar actualizaciones. Inténtalo más tarde.";
  }
}

export interface InstallSteps {
  /** Asks the backend for a copy and says whether it confirmed it. */
  backup(): Promise<boolean>;
  /** Asked when the copy was not confirmed: true goes on without it. */
  goOnWithoutBackup(): boolean;
}

export const pageInstallSteps: InstallSteps = {
  // The confirmation that follows a copy not taken is where the user learns of it.
  backup: async () => (await outcomeOf(sendCommand("backupNow", "antes-de-actualizar"))).kind === "accepted",
  goOnWithoutBackup: () =>
    window.confirm("No se pudo confirmar la copia de seguridad del calvorna. ¿Actualizar igualmente, sin copia?"),
};

/**
 * Backs the building up, then downloads and installs the update, reporting
 * whole percentages (null while the size is unknown), then asks the shell to
 * restart. Resolves false when the user stopped it for want of a backup.
 */
export async function installUpdate(
  update: PendingUpdate,
  onPercent: (percent: number | null) => void,
  steps: InstallSteps = pageInstallSteps,
): Promise<boolean> {
  const shell = desktopShell();
  if (!shell) throw new Error("las actualizaciones solo existen en la app de escritorio");
  // The backend is stopped before the installer runs: the copy must be
  // finished, not just requested, before the download starts.
  if (!(await steps.backup()) && !steps.goOnWithoutBackup()) return false;
  let total = 0;
  let received = 0;
  await shell.call("plugin:updater|download_and_install", {
    rid: update.rid,
    onEvent: (progress) => {
      if (progress?.event === "Started") {
        const length = progress.data?.contentLength;
        total = typeof length === "number" && length > 0 ? length : 0;
      } else if (progress?.event === "Progress") {
        const chunk = progress.data?.chunkLength;
        received += typeof chunk === "number" ? chunk : 0;
        onPercent(total > 0 ? Math.round((received / total) * 100) : null);
      }
    },
  });
  await shell.call("plugin:process|restart");
  return true;
}

/** Why the shell's updater failed, as it names the cause (the shell holds the same list). */
export const updateFailureCodes = [
  "signature",
  "too-large",
  "no-longer-offered",
  "in-progress",
  "download",
  "install",
  "internal",
] as const;

export type UpdateFailureCode = (typeof updateFailureCodes)[number];

/** What the user reads after "No se pudo actualizar: ", for each cause. */
const failureTexts: Readonly<Record<UpdateFailureCode, string>> = {
  signature:
    "la firma de la actualización no coincide con su contenido, así que no se instaló. Sigues con la versión actual; vuelve a buscar actualizaciones más tarde.",
  "too-large":
    "la actualización es más grande de lo permitido y no se descargó. Sigues con la versión actual; vuelve a buscar actualizaciones más tarde.",
  "no-longer-offered": "esta actualización ya no se ofrece. Se vuelve a buscar la versión más reciente.",
  "in-progress": "la actualización ya se está instalando.",
  download:
    "no se pudo descargar la actualización. Comprueba la conexión a internet y el espacio libre en el disco, y vuelve a intentarlo.",
  install:
    "no se pudo instalar la versión nueva y sigues con la versión actual. Comprueba que puedes escribir en la carpeta donde está instalado NIRAL y vuelve a intentarlo.",
  internal: "algo falló dentro de NIRAL al actualizar y sigues con la versión actual. Vuelve a intentarlo más tarde.",
};

function isUpdateFailureCode(code: string | null): code is UpdateFailureCode {
  return code !== null && (updateFailureCodes as readonly string[]).includes(code);
}

/** The Spanish sentence for a failed installation, by the cause the shell names; its English detail is for the log. */
export function updateFailureText(error: unknown): string {
  const code = shellFailureCode(error);
  return failureTexts[isUpdateFailureCode(code) ? code : "internal"];
}
