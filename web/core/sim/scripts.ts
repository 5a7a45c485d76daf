// What simulated agents say and do. Everything here reaches the user as it
// stands.

export type Activity = "idle" | "working" | "thinking" | "approval" | "pause" | "error" | "handoff";

/** Each activity's weight, in the order a draw walks them; they add up to 11. */
export const activityWeights: ReadonlyArray<readonly [Activity, number]> = [
  ["idle", 3],
  ["working", 3],
  ["thinking", 2],
  ["approval", 1.2],
  ["pause", 0.7],
  ["error", 0.5],
  ["handoff", 0.6],
];

export const stateDetailTexts = {
  working: ["editando App.tsx", "escribiendo tests", "revisando el PR", "maquetando la landing"],
  thinking: ["planeando la tarea", "leyendo la documentación", "comparando opciones"],
  error: ["la sesión se cerró inesperadamente", "límite de tokens alcanzado"],
} as const;

export const approvalCommands = ["npm install", "git push", "borrar dist/", "curl api.pagosmundo.com"] as const;

export const toolLines: ReadonlyArray<{ tool: string; summary: string }> = [
  { tool: "read", summary: "leyendo store.ts" },
  { tool: "write", summary: "editando Floor.tsx" },
  { tool: "bash", summary: "npm run build" },
  { tool: "web", summary: "buscando en docs.devmanual.org" },
  { tool: "done", summary: "tarea terminada" },
];

export const chatLines = [
  "Listo, ya revisé los archivos del piso.",
  "Voy a empezar por la parte más sencilla.",
  "Tengo una duda sobre el alcance, la anoto.",
  "Terminé el primer borrador.",
  "Esto me va a tomar un rato más de lo previsto.",
  "Encontré algo raro en la configuración.",
] as const;

export const replyLines = [
  "Entendido, me pongo con eso.",
  "Dale, te aviso cuando termine.",
  "Buena idea. Lo reviso y te cuento.",
  "Ok. ¿Lo quieres para hoy?",
] as const;

export const handoffTitles = [
  "Revisar el copy de la landing",
  "Preparar la cotización",
  "Probar el formulario de pago",
  "Responder al cliente",
] as const;

export const approvalPrefix = "esperando aprobación: ";
export const handoffDetail = (colleague: string) => `pasando trabajo a ${colleague}`;
export const handoffDescription = (from: string) => `— Te lo pasa ${from}.`;
export const interruptedDetail = "detenido a mano";
export const approvedDetail = "ejecutando lo aprobado";
export const deniedDetail = "acción negada";
