// Every command a view sends gives back what became of it, and no view may
// send one and look away. The compiler sees to most of it: there is no way
// to send but `sendCommand`, whose `SentCommand` only the delivery helpers
// read. What it cannot see is a value dropped on the floor, so this check
// reads the page's sources and names every place where one is.
//
// The rule: a `sendCommand(...)` call goes straight (through parentheses,
// the branches of a conditional, or a type assertion) into a call that takes
// it: a delivery's `deliver`, `noticeIfFailed`, `outcomeOf` (whose promise
// must then be used), or a function of the same file declared with a
// `SentCommand` parameter (the compiler then makes it use that parameter).
// `sendCommand` is never passed around under another name, and only the
// link makes a `SentCommand`.

import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";
import { isTestCode } from "../layers/layers";

/** Functions every view may hand a sent command to. */
const consumers: ReadonlySet<string> = new Set(["deliver", "noticeIfFailed", "outcomeOf"]);

/** The link's own module, where a `SentCommand` is made. */
const linkModule = "web/core/link/current.ts";

/** Where `expression` ends up once parentheses, conditional branches and assertions are looked through. */
function outerUse(expression: ts.Node): ts.Node {
  let node = expression;
  for (;;) {
    const parent = node.parent;
    if (
      ts.isParenthesizedExpression(parent) ||
      ts.isAsExpression(parent) ||
      ts.isNonNullExpression(parent) ||
      ts.isSatisfiesExpression(parent) ||
      (ts.isConditionalExpression(parent) && parent.condition !== node)
    ) {
      node = parent;
      continue;
    }
    return node;
  }
}

const calleeName = (call: ts.CallExpression): string | undefined => {
  const callee = call.expression;
  if (ts.isIdentifier(callee)) return callee.text;
  if (ts.isPropertyAccessExpression(callee)) return callee.name.text;
  return undefined;
};

const takesSentCommand = (parameters: ts.NodeArray<ts.ParameterDeclaration>) =>
  parameters.some((parameter) => parameter.type?.getText() === "SentCommand");

/** Names of the file's functions declared with a `SentCommand` parameter: they relay what they are given. */
function relaysOf(file: ts.SourceFile): Set<string> {
  const relays = new Set<string>();
  const visit = (node: ts.Node) => {
    if (ts.isFunctionDeclaration(node) && node.name && takesSentCommand(node.parameters)) relays.add(node.name.text);
    if (
      ts.isVariableDeclaration(node) &&
      ts.isIdentifier(node.name) &&
      node.initializer &&
      (ts.isArrowFunction(node.initializer) || ts.isFunctionExpression(node.initializer)) &&
      takesSentCommand(node.initializer.parameters)
    ) {
      relays.add(node.name.text);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return relays;
}

/** Whether a promise of an outcome is used: awaited, handed on, returned, kept or chained, not dropped. */
function promiseUsed(call: ts.CallExpression): boolean {
  const use = outerUse(call);
  const parent = use.parent;
  return !ts.isExpressionStatement(parent) && !ts.isVoidExpression(parent);
}

/** Every dropped outcome in one file, as "path:line: what". */
export function droppedOutcomes(path: string, source: string): string[] {
  const file = ts.createSourceFile(path, source, ts.ScriptTarget.Latest, true, path.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const relays = relaysOf(file);
  const faults: string[] = [];
  const fault = (node: ts.Node, what: string) => {
    const line = file.getLineAndCharacterOfPosition(node.getStart(file)).line + 1;
    faults.push(`${path}:${line}: ${what}`);
  };

  const visit = (node: ts.Node) => {
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "sendCommand") {
      const use = outerUse(node);
      const taker = use.parent;
      const handedOn =
        ts.isCallExpression(taker) &&
        taker.arguments.includes(use as ts.Expression) &&
        (consumers.has(calleeName(taker) ?? "") || relays.has(calleeName(taker) ?? ""));
      if (!handedOn) fault(node, "a command is sent and what became of it is dropped: hand it to a delivery or the notice");
    } else if (ts.isIdentifier(node) && node.text === "sendCommand" && !isCallee(node) && !isDeclarationName(node)) {
      fault(node, "sendCommand is passed around, so what its calls give back cannot be followed");
    } else if (ts.isNewExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "SentCommand" && path !== linkModule) {
      fault(node, "a SentCommand is made outside the link: only sendCommand makes one");
    } else if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "outcomeOf" && !promiseUsed(node)) {
      fault(node, "the outcome a command came to is asked for and then dropped");
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return faults;
}

function isCallee(identifier: ts.Identifier): boolean {
  return ts.isCallExpression(identifier.parent) && identifier.parent.expression === identifier;
}

/** The name's own declaration, import or export, which are no use of it. */
function isDeclarationName(identifier: ts.Identifier): boolean {
  const parent = identifier.parent;
  return (
    ts.isFunctionDeclaration(parent) ||
    ts.isImportSpecifier(parent) ||
    ts.isExportSpecifier(parent) ||
    ts.isImportClause(parent)
  );
}

function sourcesUnder(folder: string): string[] {
  const found: string[] = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...sourcesUnder(path));
    else if (/\.tsx?$/.test(entry.name)) found.push(path);
  }
  return found;
}

/** The dropped outcomes of the whole page, tests and their helpers left out. */
export function pageDroppedOutcomes(repository: string): string[] {
  return sourcesUnder(join(repository, "web"))
    .map((path) => relative(repository, path))
    .filter((file) => !isTestCode(file))
    .flatMap((file) => droppedOutcomes(file, readFileSync(join(repository, file), "utf8")));
}
