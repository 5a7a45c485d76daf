import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";
import { layeringFaults, pageImportGraph, pageLayering, shellIncludeGraph, shellLayering, type ImportGraph } from "./layers";

const repository = fileURLToPath(new URL("../..", import.meta.url));

const graphOf = (edges: Record<string, string[]>): ImportGraph => new Map(Object.entries(edges));

describe("the folders import one way", () => {
  it("the page's folders run main → frame → the four features, none importing another → controls → core → the shell bridge", () => {
    expect(layeringFaults(pageImportGraph(repository), pageLayering)).toEqual([]);
  });

  it("the shell's folders run shell → config → platform", () => {
    expect(layeringFaults(shellIncludeGraph(repository), shellLayering)).toEqual([]);
  });
});

describe("the layering check", () => {
  it.each<{ case: string; edges: Record<string, string[]>; faults: string[] }>([
    {
      case: "a lower folder importing a higher one",
      edges: { "web/core/store.ts": ["web/frame/TopBar.tsx"], "web/frame/TopBar.tsx": [] },
      faults: ["web/core/store.ts imports web/frame/TopBar.tsx: core sits below frame"],
    },
    {
      case: "the shell bridge importing the core",
      edges: { "web/bridge/shell.ts": ["web/core/records.ts"], "web/core/records.ts": [] },
      faults: ["web/bridge/shell.ts imports web/core/records.ts: bridge sits below core"],
    },
    {
      case: "feature folders importing each other, each import by both its files",
      edges: {
        "web/manage/LookPreview.tsx": ["web/scene/avatar/AvatarFigure.tsx"],
        "web/desktop/SetupWizard.tsx": ["web/work/useDelivery.tsx", "web/controls/Field.tsx"],
        "web/work/AgentPanel.tsx": ["web/manage/AgentEditor.tsx"],
        "web/scene/avatar/AvatarFigure.tsx": [],
        "web/work/useDelivery.tsx": [],
        "web/controls/Field.tsx": [],
        "web/manage/AgentEditor.tsx": [],
      },
      faults: [
        "web/manage/LookPreview.tsx imports web/scene/avatar/AvatarFigure.tsx: manage and scene are peers, which share only through the folders below them",
        "web/desktop/SetupWizard.tsx imports web/work/useDelivery.tsx: desktop and work are peers, which share only through the folders below them",
        "web/work/AgentPanel.tsx imports web/manage/AgentEditor.tsx: work and manage are peers, which share only through the folders below them",
      ],
    },
    {
      case: "a shared control importing a feature, and the core importing a control",
      edges: {
        "web/controls/ApprovalAnswers.tsx": ["web/work/agentFigures.ts"],
        "web/core/store.ts": ["web/controls/useBarPopup.ts"],
        "web/work/agentFigures.ts": [],
        "web/controls/useBarPopup.ts": [],
      },
      faults: [
        "web/controls/ApprovalAnswers.tsx imports web/work/agentFigures.ts: controls sits below work",
        "web/core/store.ts imports web/controls/useBarPopup.ts: core sits below controls",
      ],
    },
    {
      case: "a circle of files inside one folder",
      edges: {
        "web/frame/a.ts": ["web/frame/b.ts"],
        "web/frame/b.ts": ["web/frame/c.ts"],
        "web/frame/c.ts": ["web/frame/a.ts"],
      },
      faults: ["circle of imports: web/frame/a.ts → web/frame/b.ts → web/frame/c.ts → web/frame/a.ts"],
    },
    {
      case: "a product file using a test helper",
      edges: { "web/work/TaskBoard.tsx": ["web/frame/testing.tsx"], "web/frame/testing.tsx": [] },
      faults: ["web/work/TaskBoard.tsx imports web/frame/testing.tsx, which only tests may use"],
    },
    {
      case: "a product file importing from the tests' folder",
      edges: { "web/core/link/connect.ts": ["tests/backend/testBackend.ts"], "tests/backend/testBackend.ts": [] },
      faults: ["web/core/link/connect.ts imports tests/backend/testBackend.ts, which only tests may use"],
    },
    {
      case: "downward imports, and tests mounting the frame around a dialog or another feature's view",
      edges: {
        "web/main.tsx": ["web/frame/App.tsx"],
        "web/frame/App.tsx": ["web/work/TaskBoard.tsx", "web/scene/LookPreview.tsx", "web/bridge/shell.ts"],
        "web/work/TaskBoard.tsx": ["web/controls/useDelivery.tsx", "web/core/store.ts"],
        "web/controls/useDelivery.tsx": ["web/controls/delivery.css", "web/core/link/index.ts"],
        "web/core/store.ts": ["web/bridge/soundSettings.ts"],
        "web/work/TaskBoard.test.tsx": ["web/frame/DialogHost.tsx", "web/work/TaskBoard.tsx"],
        "web/manage/AgentEditor.test.tsx": ["web/scene/LookPreview.tsx", "web/work/AgentPanel.tsx"],
      },
      faults: [],
    },
  ])("names $case", ({ edges, faults }) => {
    expect(layeringFaults(graphOf(edges), pageLayering)).toEqual(faults);
  });

  it("names a shell include that runs back up", () => {
    const edges = { "platform/plugins/probe.cc": ["config/application_context.h"], "config/application_context.h": [] };
    expect(layeringFaults(graphOf(edges), shellLayering)).toEqual([
      "platform/plugins/probe.cc imports config/application_context.h: platform sits below config",
    ]);
  });
});

describe("the import graphs read what the compilers read", () => {
  let scratch: string | undefined;
  afterEach(() => {
    if (scratch) rmSync(scratch, { recursive: true, force: true });
    scratch = undefined;
  });

  /** A small repository of the given files (path → text). */
  const repositoryOf = (files: Record<string, string>): string => {
    scratch = mkdtempSync(join(tmpdir(), "niral-layers-"));
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(dirname(join(scratch, path)), { recursive: true });
      writeFileSync(join(scratch, path), text);
    }
    return scratch;
  };

  it("names a shell include in angle brackets that runs back up, and one of the tests' helpers", () => {
    const root = repositoryOf({
      "platform/window.cc": '#include <gtk/gtk.h>\n#include <shell/run.h>\n#include "platform/window.h"\n',
      "platform/window.h": "#pragma once\n",
      "shell/run.h": "#pragma once\n",
      "config/context.cc": '#include "tests/support/read_file.h"\n',
      "tests/support/read_file.h": "#pragma once\n",
    });
    expect(layeringFaults(shellIncludeGraph(root), shellLayering)).toEqual([
      "config/context.cc imports tests/support/read_file.h, which only tests may use",
      "platform/window.cc imports shell/run.h: platform sits below shell",
    ]);
  });

  it("names a page file importing from the tests' folder", () => {
    const root = repositoryOf({
      "web/core/link/connect.ts": 'import { TestBackend } from "../../../tests/backend/testBackend";\n',
      "web/core/link/connect.test.ts": 'import { TestBackend } from "../../../tests/backend/testBackend";\n',
      "tests/backend/testBackend.ts": "export class TestBackend {}\n",
    });
    expect(layeringFaults(pageImportGraph(root), pageLayering)).toEqual([
      "web/core/link/connect.ts imports tests/backend/testBackend.ts, which only tests may use",
    ]);
  });
});
