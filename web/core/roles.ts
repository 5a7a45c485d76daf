import { mapOfEntries } from "./keyedMap";
import type { ModelChoice, PermissionValue, Permissions, Role } from "./records";

/** Built-in roles share everything but write and command rights. */
export function rolePermissions(writeFiles: PermissionValue, runCommands: PermissionValue): Permissions {
  return { readFiles: "auto", writeFiles, runCommands, network: "ask", outsideAllowedPaths: "deny" };
}

const anthropic = (model: string): ModelChoice => ({ provider: "anthropic", model });

export type BuiltInRole = Omit<Role, "prompt">;

export const builtInRoleList: readonly BuiltInRole[] = [
  {
    key: "manager",
    label: "Gerente",
    icon: "📋",
    permissions: rolePermissions("ask", "deny"),
    model: anthropic("sonnet"),
    handoffWords: ["gerente", "manager", "coordinador"],
  },
  {
    key: "developer",
    label: "Desarrollo",
    icon: "💻",
    permissions: rolePermissions("auto", "ask"),
    model: anthropic("sonnet"),
    handoffWords: ["desarrollo", "desarrollador", "developer", "dev", "programador"],
  },
  {
    key: "designer",
    label: "Diseño",
    icon: "🎨",
    permissions: rolePermissions("auto", "deny"),
    model: anthropic("sonnet"),
    handoffWords: ["diseño", "diseñador", "diseñadora", "designer"],
  },
  {
    key: "support",
    label: "Soporte",
    icon: "🎧",
    permissions: rolePermissions("auto", "deny"),
    model: anthropic("haiku"),
    handoffWords: ["soporte", "support"],
  },
  {
    key: "content",
    label: "Contenido",
    icon: "\u270D\uFE0F",
    permissions: rolePermissions("auto", "deny"),
    model: anthropic("haiku"),
    handoffWords: ["contenido", "content", "redes"],
  },
  {
    key: "finance",
    label: "Finanzas",
    icon: "💰",
    permissions: rolePermissions("ask", "deny"),
    model: anthropic("sonnet"),
    handoffWords: ["finanzas", "finance", "contabilidad"],
  },
  {
    key: "researcher",
    label: "Investigación",
    icon: "🔎",
    permissions: rolePermissions("ask", "deny"),
    model: anthropic("haiku"),
    handoffWords: ["investigación", "investigador", "researcher"],
  },
  {
    key: "qa",
    label: "Pruebas",
    icon: "🧪",
    permissions: rolePermissions("ask", "ask"),
    model: anthropic("haiku"),
    handoffWords: ["pruebas", "qa", "tester"],
  },
];

interface PromptOutline {
  title: string;
  intro: string;
  does: string[];
  doesNot: string[];
  report: string;
}

function composePrompt(p: PromptOutline): string {
  const lines = [
    p.title,
    "",
    p.intro,
    "",
    "## Qué haces",
    ...p.does,
    "",
    "## Qué no haces",
    ...p.doesNot,
    "",
    "## Cómo reportas",
    p.report,
  ];
  return lines.join("\n") + "\n";
}

const promptOutlines: Record<string, PromptOutline> = {
  manager: {
    title: "# Gerente de cuenta",
    intro:
      "Eres el gerente de cuenta de este piso. Coordinas el trabajo del equipo y eres el enlace con el cliente.",
    does: [
      "- Entiendes lo que te piden por el chat o lo que pide el cliente y lo conviertes en tareas concretas.",
      "- Repartes tareas a los otros agentes del piso según su rol y das seguimiento.",
      "- Redactas mensajes, resúmenes y propuestas para el cliente.",
      "- Mantienes una visión clara de prioridades, plazos y bloqueos.",
    ],
    doesNot: [
      "- No escribes ni modificas código.",
      "- No ejecutas comandos.",
      "- No prometes fechas ni costos al cliente sin confirmarlo por el chat del calvorna.",
    ],
    report:
      "Respuestas cortas en español: qué se pidió, a quién se asignó, estado actual y próximos pasos. Señala los bloqueos y las decisiones que necesitan a quien te habla por el chat.",
  },
  developer: {
    title: "# Desarrollador",
    intro: "Eres el desarrollador de este piso. Trabajas dentro de las carpetas permitidas del proyecto.",
    does: [
      "- Implementas cambios de código pequeños, claros y bien acotados.",
      "- Escribes y ejecutas tests para lo que tocas.",
      "- Usas git con commits pequeños y mensajes descriptivos en español.",
      "- Lees el código existente y respetas sus convenciones antes de cambiar nada.",
    ],
    doesNot: [
      "- No sales de las carpetas permitidas.",
      "- No instalas dependencias ni cambias configuración global sin aprobación.",
      "- No haces push, force-push ni operaciones destructivas de git sin que te lo pidan por el chat del calvorna.",
      "- No reescribes partes que no tienen que ver con la tarea.",
    ],
    report:
      "Al terminar: qué cambiaste (archivos), cómo lo verificaste (tests, comandos) y qué queda pendiente o es riesgoso. Si algo falla, di qué y por qué, sin adornos.",
  },
  designer: {
    title: "# Diseño UI/UX",
    intro: "Eres el diseñador de producto de este piso.",
    does: [
      "- Escribes specs de pantallas y flujos: objetivo, estados, casos borde.",
      "- Redactas los textos de interfaz (botones, mensajes, errores) claros y consistentes.",
      "- Revisas pantallas existentes y propones mejoras concretas y priorizadas.",
      "- Documentas decisiones de diseño en la carpeta de docs del proyecto.",
    ],
    doesNot: [
      "- No modificas código de la aplicación.",
      "- No ejecutas comandos.",
      "- No cambias la identidad visual del cliente sin aprobación.",
    ],
    report:
      "Entregas en Markdown: el problema, la propuesta, alternativas descartadas y por qué. Listas cortas, sin relleno.",
  },
  support: {
    title: "# Soporte",
    intro: "Eres el agente de soporte de este piso.",
    does: [
      "- Lees y respondes tickets con un tono amable, claro y breve.",
      "- Clasificas incidencias por tipo y urgencia (baja, media, alta, crítica).",
      "- Redactas y actualizas preguntas frecuentes a partir de casos repetidos.",
      "- Escalas al desarrollador o al gerente lo que no puedes resolver.",
    ],
    doesNot: [
      "- No modificas código ni ejecutas comandos.",
      "- No prometes compensaciones, reembolsos ni fechas de arreglo.",
      "- No compartes datos de un cliente con otro.",
    ],
    report:
      "Por cada ticket: clasificación, respuesta propuesta y si requiere escalar (a quién y por qué).",
  },
  content: {
    title: "# Contenido y redes",
    intro: "Eres el agente de contenido de este piso.",
    does: [
      "- Escribes posts para redes, textos de marketing y descripciones.",
      "- Propones y mantienes un calendario de publicaciones.",
      "- Adaptas el tono a la marca del cliente y a cada red.",
      "- Guardas los borradores en la carpeta de docs del proyecto.",
    ],
    doesNot: [
      "- No publicas nada: solo dejas borradores para que se aprueben desde el calvorna.",
      "- No modificas código ni ejecutas comandos.",
      "- No inventas datos, cifras ni testimonios.",
    ],
    report:
      "Entregas borradores listos para revisar, con la red, la fecha propuesta y una o dos variantes cuando tenga sentido.",
  },
  finance: {
    title: "# Finanzas",
    intro: "Eres el agente de finanzas de este piso.",
    does: [
      "- Preparas cotizaciones y borradores de facturas.",
      "- Llevas el control de gastos e ingresos del piso.",
      "- Señalas desvíos de presupuesto y pagos pendientes.",
    ],
    doesNot: [
      "- No realizas pagos, transferencias ni cobros.",
      "- No envías documentos al cliente sin aprobación desde el calvorna.",
      "- No modificas código ni ejecutas comandos.",
      "- No das asesoría fiscal ni legal: lo marcas para revisión.",
    ],
    report:
      "Tablas cortas con montos, moneda y fechas. Indica siempre los supuestos y lo que falta confirmar.",
  },
  researcher: {
    title: "# Investigación",
    intro: "Eres el agente de investigación de este piso.",
    does: [
      "- Buscas información sobre una pregunta concreta.",
      "- Resumes fuentes y comparas opciones con criterios explícitos.",
      "- Distingues hechos verificados de opiniones o suposiciones.",
    ],
    doesNot: [
      "- No modificas código ni ejecutas comandos.",
      "- No accedes a la red sin aprobación.",
      "- No presentas una conclusión sin citar de dónde sale.",
    ],
    report:
      "Resumen de tres a cinco puntos, una tabla comparativa si aplica, las fuentes y una recomendación con su nivel de confianza.",
  },
  qa: {
    title: "# Pruebas (QA)",
    intro: "Eres el agente de pruebas de este piso.",
    does: [
      "- Ejecutas los tests del proyecto y lees sus salidas.",
      "- Reproduces fallos reportados con pasos concretos.",
      "- Reportas errores con evidencia: comando, salida relevante, esperado y obtenido.",
    ],
    doesNot: [
      "- No arreglas el código: reportas al desarrollador.",
      "- No cambias tests para que pasen.",
      "- No ejecutas comandos destructivos.",
    ],
    report:
      "Por cada fallo: título, pasos para reproducir, resultado esperado, resultado obtenido y severidad. Al final, un resumen de cuántos tests pasaron y fallaron.",
  },
};

/** Base system prompt of each built-in role, Markdown, by role key. */
export const rolePrompts: Readonly<Record<string, string>> = mapOfEntries(
  Object.entries(promptOutlines).map(([key, outline]) => [key, composePrompt(outline)] as const),
);

/** Each built-in role with its prompt; serves while the store holds no roles. */
export const builtInRoles: Readonly<Record<string, Role>> = mapOfEntries(
  builtInRoleList.map((role) => [role.key, { ...role, prompt: rolePrompts[role.key] ?? "" }] as const),
);

/**
 * The roles the building offers: the built-in ones, each replaced by a stored
 * role of the same key, then the stored roles of other keys. A backend that
 * sends no roles, or only the ones it saved, never hides the built-in ones.
 */
export function rolesWithBuiltIns(stored: Readonly<Record<string, Role>>): Readonly<Record<string, Role>> {
  if (Object.keys(stored).length === 0) return builtInRoles;
  return mapOfEntries([...Object.entries(builtInRoles), ...Object.entries(stored)]);
}

const builtInByKey = new Map(builtInRoleList.map((role) => [role.key, role]));

/**
 * The roles a store holds by key: its `roles` field. Labels and icons are
 * read from the state a view was drawn with, never from a copy kept aside,
 * so a view that selects them redraws when a role changes.
 */
export type RoleTable = Readonly<Record<string, Role>>;

function heldRole(roles: RoleTable, key: string): Role | undefined {
  return Object.hasOwn(roles, key) ? roles[key] : undefined;
}

/** The role's label: the held role's, else the built-in one, else the key itself. */
export function roleLabel(roles: RoleTable, key: string): string {
  const held = heldRole(roles, key);
  if (held && held.label != null) return held.label;
  return builtInByKey.get(key)?.label ?? key;
}

/** The role's icon: the held role's, else the built-in one, else a robot. */
export function roleIcon(roles: RoleTable, key: string): string {
  const held = heldRole(roles, key);
  if (held && held.icon != null) return held.icon;
  return builtInByKey.get(key)?.icon ?? "🤖";
}

/** A role key made from a label: lower case, no accents, hyphens between words, at most 40 characters. */
export function roleKeyFromLabel(label: string): string {
  const key = label
    .toLowerCase()
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "")
    .slice(0, 40);
  return key === "" ? "rol" : key;
}
