// Every text a user reads is Spanish and right for this desktop. Most of it is
// checked where it is shown; this check reads the page's sources and names any
// text that carries a word that never belongs in front of the user: another
// system's wording, a hook's or a command's code name, the English word for
// handing work over, or a plural left to the reader ("error(es)").
//
// A text is a JSX text, the value of an attribute the user reads (title,
// label, placeholder, aria-label, alt), or a string with a blank in it
// anywhere else, since a sentence has blanks and a key or an event name has
// none. What goes to the console or into a thrown error is for developers.

import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";
import { failedActions } from "../../web/core/link/commandPhrases";
import { queryNames } from "../../web/core/link/queryTable";
import { hookEventWords } from "../../web/frame/hookEvents";
import { isTestCode } from "../layers/layers";

const hookEvents = Object.keys(hookEventWords);

const anyOf = (words: readonly string[]) => new RegExp(`\\b(${words.join("|")})\\b`);

/** Each forbidden pattern with what it says about a text that has it. */
const forbidden: ReadonlyArray<readonly [RegExp, string]> = [
  [/\b(PC|Windows)\b/, "names another system"],
  [/(Documentos|Documents)\\|[A-Z]:\\Users\\/, "gives another system's folder"],
  [/\bhandoffs?\b/i, "says handoff, not in Spanish"],
  // "Notification" and "Stop" are also plain English words: caught as hook names only when capitalised alone.
  [anyOf(hookEvents.filter((name) => name !== "Notification" && name !== "Stop")), "shows a hook's code name"],
  [anyOf([...Object.keys(failedActions), ...queryNames].filter((name) => /[A-Z]/.test(name))), "shows a command's or query's code name"],
  [/[a-záéíóúñ]\((e?s|as|os)\)/i, "leaves the plural to the reader: say the count's own form"],
];

/** Attributes whose value the user reads or hears. */
const readAttributes: ReadonlySet<string> = new Set(["title", "label", "placeholder", "aria-label", "alt", "aria-description"]);

/** Calls whose arguments are for developers, not users. */
function isDeveloperCall(node: ts.Node): boolean {
  if (ts.isNewExpression(node)) return /Error$/.test(node.expression.getText());
  if (!ts.isCallExpression(node)) return false;
  const callee = node.expression.getText();
  return /^console\./.test(callee);
}

function insideDeveloperCall(node: ts.Node): boolean {
  for (let at: ts.Node | undefined = node.parent; at && !ts.isSourceFile(at); at = at.parent) {
    if (isDeveloperCall(at)) return true;
    if (ts.isJsxAttribute(at)) return false;
  }
  return false;
}

function attributeName(node: ts.Node): string | undefined {
  for (let at: ts.Node | undefined = node.parent; at && !ts.isSourceFile(at); at = at.parent) {
    if (ts.isJsxAttribute(at)) return at.name.getText();
    if (ts.isJsxElement(at) || ts.isJsxSelfClosingElement(at)) return undefined;
  }
  return undefined;
}

/** The literal text of a string or template (the parts between its substitutions, joined by a blank). */
function literalText(node: ts.Node): string | undefined {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) return node.text;
  if (ts.isTemplateExpression(node)) return [node.head.text, ...node.templateSpans.map((span) => span.literal.text)].join(" ");
  return undefined;
}

/** The texts of one source file a user may read, with their lines. */
export function interfaceTexts(fileName: string, source: string): { line: number; text: string }[] {
  const kind = fileName.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const file = ts.createSourceFile(fileName, source, ts.ScriptTarget.Latest, true, kind);
  const found: { line: number; text: string }[] = [];
  const add = (node: ts.Node, text: string) => found.push({ line: file.getLineAndCharacterOfPosition(node.getStart()).line + 1, text });
  const visit = (node: ts.Node) => {
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) return;
    if (ts.isJsxText(node)) {
      if (node.text.trim() !== "") add(node, node.text.trim());
      return;
    }
    const text = literalText(node);
    if (text !== undefined && !insideDeveloperCall(node)) {
      const attribute = attributeName(node);
      if (attribute !== undefined ? readAttributes.has(attribute) : /\s/.test(text.trim())) add(node, text);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

/** Every text of the file with a forbidden word, as "file:line: what is wrong: text". */
export function wordFaults(fileName: string, source: string): string[] {
  const faults: string[] = [];
  for (const { line, text } of interfaceTexts(fileName, source)) {
    for (const [pattern, fault] of forbidden) {
      if (pattern.test(text)) faults.push(`${fileName}:${line}: ${fault}: ${JSON.stringify(text)}`);
    }
  }
  return faults;
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** The faults of every program file of the page. */
export function pageWordFaults(repository: string): string[] {
  return sourceFiles(join(repository, "web"))
    .map((path) => relative(repository, path))
    .filter((file) => !isTestCode(file))
    .flatMap((file) => wordFaults(file, readFileSync(join(repository, file), "utf8")));
}
