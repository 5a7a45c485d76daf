// A real socket.io 4 server that plays the local backend for the page's
// tests: it pushes a snapshot on every connection, pushes whatever events a
// test hands it, records every "command" and "query" with its exact argument
// list, and acknowledges each as the test tells it to.

import { createServer, type Server as HttpServer } from "node:http";
import type { AddressInfo, Socket as NetSocket } from "node:net";
import { Server, type ServerOptions, type Socket } from "socket.io";
import type { Snapshot } from "../../web/core/events";

export interface CommandCall {
  name: unknown;
  args: unknown;
}

export interface QueryCall {
  name: unknown;
  argument: unknown;
}

/**
 * How one command or query is acknowledged: with a value (after `delayMs`,
 * as a slow backend does), with an acknowledgement that carries no value at
 * all, or never.
 */
export type Reply = { value: unknown; delayMs?: number } | "no-value" | "never";

export interface ScriptedEvent {
  /** Sent this long after the connection's snapshot; 0 or absent sends it right after. */
  delayMs?: number;
  event: unknown;
}

export interface TestBackendOptions {
  /** 0 or absent: a free loopback port. */
  port?: number;
  snapshot?: Snapshot;
  /** Pushed on every connection after the snapshot. */
  events?: ScriptedEvent[];
  replyToCommand?: (call: CommandCall) => Reply;
  replyToQuery?: (call: QueryCall) => Reply;
  /** Passed to the socket.io server, e.g. long ping times for tests that move fake clocks far ahead. */
  serverOptions?: Partial<ServerOptions>;
  /** Called for every command as it arrives, after it was recorded. */
  onCommand?: (call: CommandCall) => void;
  /** Called for every query as it arrives, after it was recorded. */
  onQuery?: (call: QueryCall) => void;
}

export const emptySnapshot: Snapshot = { floors: [], agents: [], messages: [], approvals: [] };

const acknowledgeOk: Reply = { value: { ok: true } };

/** The wrapped "snapshot" event that the backend pushes when a page connects. */
export function snapshotEvent(snapshot: Snapshot, ts = new Date().toISOString()) {
  return { type: "snapshot" as const, ts, snapshot };
}

/** A loopback port that nothing listens on right now. */
export async function freePort(): Promise<number> {
  const server = createServer();
  const port = await new Promise<number>((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve((server.address() as AddressInfo).port));
  });
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return port;
}

export class TestBackend {
  readonly commands: CommandCall[] = [];
  readonly queries: QueryCall[] = [];
  /** Socket.io connections that reached the default namespace. */
  connections = 0;
  /** Raw TCP connections, including those that never became a socket.io connection. */
  tcpConnections = 0;
  snapshot: Snapshot;
  events: ScriptedEvent[];
  replyToCommand: (call: CommandCall) => Reply;
  replyToQuery: (call: QueryCall) => Reply;

  private held = false;
  private waiting: Array<() => void> = [];
  private readonly tcpSockets = new Set<NetSocket>();
  private readonly scriptTimers = new Set<ReturnType<typeof setTimeout>>();
  private readonly onCommand: TestBackendOptions["onCommand"];
  private readonly onQuery: TestBackendOptions["onQuery"];

  private constructor(
    http: HttpServer,
    private readonly io: Server,
    readonly port: number,
    options: TestBackendOptions,
  ) {
    this.snapshot = options.snapshot ?? emptySnapshot;
    this.events = options.events ?? [];
    this.replyToCommand = options.replyToCommand ?? (() => acknowledgeOk);
    this.replyToQuery = options.replyToQuery ?? (() => "no-value");
    this.onCommand = options.onCommand;
    this.onQuery = options.onQuery;
    http.on("connection", (socket: NetSocket) => {
      this.tcpConnections += 1;
      this.tcpSockets.add(socket);
      socket.on("close", () => this.tcpSockets.delete(socket));
    });
    io.use((_socket, next) => {
      if (this.held) this.waiting.push(() => next());
      else next();
    });
    io.on("connection", (socket) => this.welcome(socket));
  }

  static async start(options: TestBackendOptions = {}): Promise<TestBackend> {
    const port = options.port || (await freePort());
    const http = createServer();
    const io = new Server(http, { ...options.serverOptions, serveClient: false });
    await new Promise<void>((resolve, reject) => {
      http.once("error", reject);
      http.listen(port, "127.0.0.1", () => resolve());
    });
    return new TestBackend(http, io, port, options);
  }

  get url(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  /** Pages connected right now. */
  get connected(): number {
    return this.io.of("/").sockets.size;
  }

  /** Pushes one event, as it stands (malformed ones too), to every connected page. */
  push(event: unknown): void {
    this.io.emit("event", event);
  }

  /** Lets engine connections open but keeps the namespace connection waiting until `release`. */
  hold(): void {
    this.held = true;
  }

  release(): void {
    this.held = false;
    for (const next of this.waiting.splice(0)) next();
  }

  /** Cuts every page's transport the way a lost network does, so the pages reconnect by themselves. */
  drop(): void {
    for (const socket of this.io.of("/").sockets.values()) socket.conn.close();
  }

  /** Closes every page's socket from the server's side, as a backend that shuts a client out does. */
  disconnectPages(): void {
    for (const socket of this.io.of("/").sockets.values()) socket.disconnect();
  }

  async close(): Promise<void> {
    for (const timer of this.scriptTimers) clearTimeout(timer);
    this.scriptTimers.clear();
    const closed = this.io.close();
    for (const socket of this.tcpSockets) socket.destroy();
    await closed;
  }

  private welcome(socket: Socket): void {
    this.connections += 1;
    socket.emit("event", snapshotEvent(this.snapshot));
    for (const scripted of this.events) {
      if (!scripted.delayMs) {
        socket.emit("event", scripted.event);
        continue;
      }
      const timer = setTimeout(() => {
        this.scriptTimers.delete(timer);
        if (socket.connected) socket.emit("event", scripted.event);
      }, scripted.delayMs);
      this.scriptTimers.add(timer);
    }
    socket.on("command", (name: unknown, args: unknown, ack?: unknown) => {
      const call: CommandCall = { name, args };
      this.commands.push(call);
      this.onCommand?.(call);
      this.answer(ack, this.replyToCommand(call));
    });
    socket.on("query", (name: unknown, argument: unknown, ack?: unknown) => {
      const call: QueryCall = { name, argument };
      this.queries.push(call);
      this.onQuery?.(call);
      this.answer(ack, this.replyToQuery(call));
    });
  }

  private answer(ack: unknown, reply: Reply): void {
    if (typeof ack !== "function" || reply === "never") return;
    if (reply === "no-value") {
      ack();
      return;
    }
    if (!reply.delayMs) {
      ack(reply.value);
      return;
    }
    const timer = setTimeout(() => {
      this.scriptTimers.delete(timer);
      ack(reply.value);
    }, reply.delayMs);
    this.scriptTimers.add(timer);
  }
}
