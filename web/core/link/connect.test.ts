// The link's life against a real socket.io server: connection, drops and
// reconnections, the one-shot simulator fallback, and closing the handle.

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { recordHandlers } from "../../../tests/backend/recorder";
import { startSilentListener, type SilentListener } from "../../../tests/backend/silentListener";
import { emptySnapshot, freePort, TestBackend } from "../../../tests/backend/testBackend";
import { settle, until } from "../../../tests/backend/until";
import type { Snapshot } from "../events";
import type { Floor } from "../records";
import { createAppStore } from "../store";
import { connectBackend, handshakeLimitMs } from "./connect";
import type { BackendConnection } from "./contract";
import { backendQueries, sendCommand } from "./current";

const noBackendAnswer = { error: "Sin conexión con el backend." };

let backends: TestBackend[] = [];
let links: BackendConnection[] = [];
let closers: Array<() => Promise<void>> = [];

async function startBackend(options: Parameters<typeof TestBackend.start>[0] = {}): Promise<TestBackend> {
  const backend = await TestBackend.start(options);
  backends.push(backend);
  return backend;
}

function link(...args: Parameters<typeof connectBackend>): BackendConnection {
  const connection = connectBackend(...args);
  links.push(connection);
  return connection;
}

/** Moves the fake clock in steps, letting real socket I/O run between them. */
async function advance(ms: number, step = 100): Promise<void> {
  for (let left = ms; left > 0; left -= step) {
    vi.advanceTimersByTime(Math.min(step, left));
    await settle(2);
  }
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
});

afterEach(async () => {
  for (const connection of links) connection.close();
  vi.useRealTimers();
  await Promise.all([...backends.map((backend) => backend.close()), ...closers.map((close) => close())]);
  backends = [];
  links = [];
  closers = [];
});

function floor(id: string, level: number): Floor {
  return {
    id,
    name: `Piso ${level}`,
    slug: `piso-${level}`,
    color: "#1D9E75",
    rootPath: `C:\\dev\\${id}`,
    level,
    status: "active",
    createdAt: "2026-10-27T00:00:00.000Z",
  };
}

const buildingWith = (...floors: Floor[]): Snapshot => ({ ...emptySnapshot, floors });

async function silentListener(): Promise<SilentListener> {
  const silent = await startSilentListener();
  closers.push(silent.close);
  return silent;
}

describe("a linked backend", () => {
  it("becomes the current backend and hands on its snapshot and events in order, dropping a malformed one", async () => {
    const backend = await startBackend({ snapshot: buildingWith(floor("floor-a", 1)) });
    const seen = recordHandlers();
    link(seen.handlers, false, backend.url);
    await until(() => seen.events.length === 1, "the snapshot");
    expect(seen.sources).toEqual(["server"]);
    expect(seen.events[0]).toMatchObject({ type: "snapshot", snapshot: { floors: [{ id: "floor-a" }] } });

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    backend.push({ type: "agent.paused", ts: "2026-10-27T10:00:00.000Z", agentId: "agent-1" });
    backend.push({ type: "agent.state", ts: "2026-10-27T10:00:01.000Z" });
    backend.push("not an event");
    backend.push({ type: "agent.resumed", ts: "2026-10-27T10:00:02.000Z", agentId: "agent-1" });
    await until(() => seen.events.length === 3, "the two good events");
    await settle();
    expect(seen.events.map((event) => event.type)).toEqual(["snapshot", "agent.paused", "agent.resumed"]);
    expect(warn).toHaveBeenCalledTimes(2);
    warn.mockRestore();

    sendCommand("hireAgent", "roster-1");
    await until(() => backend.commands.length === 1, "the command");
    expect(backend.commands).toEqual([{ name: "hireAgent", args: ["roster-1"] }]);
  });

  it("drops commands while no backend is linked and never sends them after a reconnection", async () => {
    const backend = await startBackend();
    backend.hold();
    const seen = recordHandlers();
    link(seen.handlers, false, backend.url);
    await settle();
    sendCommand("pauseAgent", "before-the-first-connection");

    backend.release();
    await until(() => seen.source() === "server", "the first connection");
    backend.drop();
    await until(() => seen.source() === "connecting", "the drop");
    sendCommand("pauseAgent", "while-dropped");
    expect(await backendQueries.importPreview("C:\\dev")).toEqual(noBackendAnswer);

    await advance(3000);
    await until(() => seen.source() === "server", "the reconnection");
    sendCommand("pauseAgent", "after-the-reconnection");
    await backendQueries.notebook("probe");

    expect(backend.commands).toEqual([{ name: "pauseAgent", args: ["after-the-reconnection"] }]);
    expect(seen.notices).toEqual([]);
  });

  it("reconnects after the backend closes the socket from its side, with the new snapshot and no reload", async () => {
    const backend = await startBackend({ snapshot: buildingWith(floor("floor-a", 1)) });
    const store = createAppStore();
    const seen = recordHandlers(store.getState().applyEvent);
    link(seen.handlers, false, backend.url);
    await until(() => seen.source() === "server", "the first connection");

    backend.snapshot = buildingWith(floor("floor-b", 1));
    backend.disconnectPages();
    await until(() => seen.source() === "connecting", "the server-side disconnect");
    sendCommand("pauseAgent", "while-shut-out");

    await advance(3000);
    await until(() => seen.source() === "server" && seen.events.length === 2, "the reconnection");
    expect(seen.sources).toEqual(["server", "connecting", "server"]);
    expect(backend.connections).toBe(2);
    expect(Object.keys(store.getState().floors)).toEqual(["floor-b"]);
    sendCommand("pauseAgent", "after-the-reconnection");
    await until(() => backend.commands.length === 1, "the command after the reconnection");
    expect(backend.commands).toEqual([{ name: "pauseAgent", args: ["after-the-reconnection"] }]);

    // Shut out again: the link keeps coming back.
    backend.disconnectPages();
    await until(() => seen.source() === "connecting", "the second disconnect");
    await advance(3000);
    await until(() => seen.source() === "server", "the second reconnection");
  });

  it("does not come back after it was closed while waiting to reconnect", async () => {
    const backend = await startBackend();
    const seen = recordHandlers();
    const connection = link(seen.handlers, false, backend.url);
    await until(() => seen.source() === "server", "the connection");
    backend.disconnectPages();
    await until(() => seen.source() === "connecting", "the server-side disconnect");
    connection.close();
    await advance(10_000, 500);
    expect(backend.connections).toBe(1);
    expect(seen.sources).toEqual(["server", "connecting"]);
  });

  it("on close reports the link lost and leaves no current backend", async () => {
    const backend = await startBackend();
    const seen = recordHandlers();
    const connection = link(seen.handlers, false, backend.url);
    await until(() => seen.source() === "server", "the connection");

    connection.close();
    expect(seen.sources).toEqual(["server", "connecting"]);
    sendCommand("archiveFloor", "floor-1");
    expect(await backendQueries.importPreview("C:\\dev")).toEqual(noBackendAnswer);
    await settle();
    expect(backend.commands).toEqual([]);

    // Closed for good: no reconnection however long the page stays.
    await advance(10_000, 1000);
    expect(backend.connected).toBe(0);
  });

  it("gives a later link to the same address a socket of its own", async () => {
    const backend = await startBackend();
    const first = recordHandlers();
    link(first.handlers, false, backend.url).close();

    const second = recordHandlers();
    link(second.handlers, false, backend.url);
    await until(() => second.events.length === 1, "the second link's snapshot");
    backend.push({ type: "agent.paused", ts: "2026-10-27T10:00:00.000Z", agentId: "agent-1" });
    await until(() => second.events.length === 2, "the pushed event");
    await settle();

    expect(first.events).toEqual([]);
    expect(backend.connected).toBe(1);
  });
});

describe("the simulator fallback", () => {
  it("takes over when nothing connects within 1500 ms, and a backend that starts at 2 s is never tried", async () => {
    const port = await freePort();
    const seen = recordHandlers();
    link(seen.handlers, false, `http://127.0.0.1:${port}`);

    await advance(1499);
    expect(seen.sources).toEqual([]);
    expect(seen.events).toEqual([]);

    await advance(1);
    expect(seen.sources).toEqual(["sim"]);
    expect(seen.events.map((event) => event.type)).toContain("floor.created");
    expect(await backendQueries.importPreview("C:\\dev")).toEqual({
      error: "El importador necesita el backend (server/).",
    });

    await advance(500);
    const late = await startBackend({ port });
    await advance(10_000, 500);
    expect(late.tcpConnections).toBe(0);
    expect(seen.sources).toEqual(["sim"]);
  });

  it("waits for a handshake under way: a backend that answers it only at 3 s is linked, never the simulator", async () => {
    const backend = await startBackend({ snapshot: buildingWith(floor("floor-a", 1)) });
    backend.hold();
    const seen = recordHandlers();
    link(seen.handlers, false, backend.url);

    await advance(3000);
    expect(seen.sources).toEqual([]);
    backend.release();
    await until(() => seen.events.length === 1, "the snapshot after the slow handshake");
    await advance(3000);
    expect(seen.sources).toEqual(["server"]);
    expect(seen.events.map((event) => event.type)).toEqual(["snapshot"]);
  });

  it("caps the wait for a handshake: a listener that accepts and never answers gives way to the simulator at 6 s", async () => {
    const silent = await silentListener();
    const seen = recordHandlers();
    link(seen.handlers, false, `http://127.0.0.1:${silent.port}`);
    await until(() => silent.accepted() === 1, "the connection to be accepted");

    await advance(handshakeLimitMs - 100);
    expect(seen.sources).toEqual([]);
    await advance(100);
    expect(seen.sources).toEqual(["sim"]);
    // The socket given up is closed for good: no further attempt reaches the port.
    await advance(30_000, 1000);
    expect(silent.accepted()).toBe(1);
  });

  it("inside the shell, a silent listener does not cut short the wait for the backend the shell started", async () => {
    const silent = await silentListener();
    let running = true;
    const seen = recordHandlers();
    const shellProbe = () => Promise.resolve({ started: true, running });
    link(seen.handlers, false, `http://127.0.0.1:${silent.port}`, shellProbe);

    await advance(30_000, 500);
    expect(seen.sources).toEqual([]);
    // The shell's backend exits: the simulator takes over, a handshake under way or not.
    running = false;
    await advance(2000, 500);
    expect(seen.sources).toEqual(["sim"]);
  });

  it("takes over when a slow handshake fails after the wait, without waiting for another attempt", async () => {
    const backend = await startBackend();
    backend.hold();
    const seen = recordHandlers();
    link(seen.handlers, false, backend.url);

    await advance(2000);
    expect(seen.sources).toEqual([]);
    await backend.close();
    await until(() => seen.source() === "sim", "the simulator once the attempt failed");
    expect(seen.sources).not.toContain("server");
  });

  it("inside the shell waits for the backend the shell started, even one that listens only at 3 s", async () => {
    const port = await freePort();
    const seen = recordHandlers();
    const shellProbe = () => Promise.resolve({ started: true, running: true });
    link(seen.handlers, false, `http://127.0.0.1:${port}`, shellProbe);

    await advance(3000);
    expect(seen.sources).toEqual([]);
    await startBackend({ port });
    await advance(3000, 500);
    await until(() => seen.events.length === 1, "the snapshot of the late backend");
    expect(seen.sources).toEqual(["server"]);
  });

  it("never starts once a connection was made, however short, and the reconnection's snapshot replaces the data", async () => {
    const backend = await startBackend({ snapshot: buildingWith(floor("floor-a", 1), floor("floor-b", 2)) });
    backend.hold();
    const store = createAppStore();
    const seen = recordHandlers(store.getState().applyEvent);
    link(seen.handlers, false, backend.url);

    await advance(1400);
    backend.release();
    await until(() => seen.events.length === 1, "the connection at 1.4 s");
    expect(seen.sources).toEqual(["server"]);
    expect(Object.keys(store.getState().floors)).toEqual(["floor-a", "floor-b"]);

    await advance(200);
    backend.drop();
    await until(() => seen.source() === "connecting", "the drop at 1.6 s");

    backend.snapshot = buildingWith(floor("floor-c", 1));
    await advance(5000);
    await until(() => seen.events.length === 2, "the reconnection's snapshot");

    expect(seen.sources).toEqual(["server", "connecting", "server"]);
    expect(seen.events.map((event) => event.type)).toEqual(["snapshot", "snapshot"]);
    expect(Object.keys(store.getState().floors)).toEqual(["floor-c"]);
  });

  it("is started at once when forced, without opening a socket, and stops on close", async () => {
    const backend = await startBackend();
    const seen = recordHandlers();
    const connection = link(seen.handlers, true, backend.url);
    expect(seen.sources).toEqual(["sim"]);
    expect(seen.events.length).toBeGreaterThan(0);

    connection.close();
    const eventsAtClose = seen.events.length;
    // A stopped simulator answers no more commands and its agents live no further.
    sendCommand("createFloor", { name: "Nuevo", color: "#112233", rootPath: "C:\\dev\\nuevo", importProject: false });
    expect(await backendQueries.importPreview("C:\\dev")).toEqual(noBackendAnswer);
    await advance(120_000, 5000);

    expect(seen.events.length).toBe(eventsAtClose);
    expect(backend.tcpConnections).toBe(0);
  });

  it("closing after the fallback stops the simulator and clears the backend", async () => {
    const seen = recordHandlers();
    const connection = link(seen.handlers, false, `http://127.0.0.1:${await freePort()}`);
    await advance(1500);
    expect(seen.source()).toBe("sim");

    connection.close();
    const eventsAtClose = seen.events.length;
    sendCommand("createTask", { floorId: "floor-velkop", title: "Portada", description: "" });
    await advance(120_000, 5000);
    expect(seen.events.length).toBe(eventsAtClose);
    expect(await backendQueries.backups()).toEqual({ list: [], dir: "", pendingRestore: false });
  });
});
