// One window's link to the local backend. The socket is owned here from open
// to close; the current backend follows its connection, and when no backend
// has answered in time the in-page simulator takes over for good. On a busy
// machine a live backend's handshake can take seconds, so once the wait is
// over the simulator takes over only when no attempt is under way, or when
// the one under way fails or has run for `handshakeLimitMs`: something that
// accepts the connection and never answers (a stuck process on the port)
// holds the page for that long, not for the client library's 20 s.

import { io } from "socket.io-client";
import { acceptEvent, type CheckedEvent } from "../eventCheck";
import { backendUrl } from "./address";
import type { BackendConnection, ConnectionHandlers } from "./contract";
import { setBackend } from "./current";
import { startSimulatorBackend } from "./simulatorBackend";
import { scheduleSimulatorFallback, shellBackendProbe, type ShellBackendProbe } from "./simulatorFallback";
import { socketCommands, socketQueries } from "./socketBackend";

/** Hands a well-formed event on; a malformed one is dropped with a warning so it never reaches the store. */
function deliverEvent(value: unknown, onEvent: (event: CheckedEvent) => void): void {
  const event = acceptEvent(value, "a backend event");
  if (event !== null) onEvent(event);
}

/**
 * How long one connection attempt may hold the simulator back once the wait
 * for a backend is over. A slow backend on a loaded machine answers its
 * handshake within a few seconds (3 s is still linked); past this, the page
 * stops showing "Sin conexión" over an empty building.
 */
export const handshakeLimitMs = 6_000;

/** What takes the backend's place when there is none: the page's own simulator by default. */
export type SimulatorStart = (handlers: ConnectionHandlers) => BackendConnection;

/**
 * Links the page to the backend at `address` (the page always uses `backendUrl`),
 * or straight to the simulator when it is forced. `shellProbe` tells how long
 * to wait before the simulator takes over (see simulatorFallback.ts).
 */
export function connectBackend(
  handlers: ConnectionHandlers,
  forceSimulator = false,
  address: string = backendUrl,
  shellProbe: ShellBackendProbe | null = shellBackendProbe(),
  startSimulator: SimulatorStart = startSimulatorBackend,
): BackendConnection {
  if (forceSimulator) return startSimulator(handlers);

  const socket = io(address, {
    transports: ["websocket"],
    reconnectionDelayMax: 3000,
  });
  const commands = socketCommands(socket);
  const queries = socketQueries(socket, handlers.onError);
  let everConnected = false;
  let simulator: BackendConnection | null = null;
  let attemptUnderWay = false;
  let fallbackDue = false;
  let handshakeTimer: ReturnType<typeof setTimeout> | undefined;

  const switchToSimulator = () => {
    // Once the backend has been seen the link only ever reconnects to it.
    if (everConnected || simulator !== null) return;
    fallbackDue = false;
    socket.close();
    simulator = startSimulator(handlers);
  };
  // An attempt that outlives the limit no longer counts as under way, though the client still waits on it.
  const attemptEnded = () => {
    clearTimeout(handshakeTimer);
    attemptUnderWay = false;
    if (fallbackDue) switchToSimulator();
  };
  const attemptBegan = () => {
    attemptUnderWay = true;
    clearTimeout(handshakeTimer);
    if (!everConnected) handshakeTimer = setTimeout(attemptEnded, handshakeLimitMs);
  };
  // The client opens its first attempt at once; each retry announces itself.
  attemptBegan();
  socket.io.on("reconnect_attempt", attemptBegan);
  socket.on("connect_error", attemptEnded);
  socket.io.on("close", attemptEnded);

  socket.on("event", (value: unknown) => deliverEvent(value, handlers.onEvent));
  socket.on("connect", () => {
    everConnected = true;
    attemptUnderWay = false;
    clearTimeout(handshakeTimer);
    stopFallback();
    setBackend(commands, queries);
    handlers.onSource("server");
  });
  let rejoin: ReturnType<typeof setTimeout> | undefined;
  socket.on("disconnect", (reason) => {
    setBackend(null);
    handlers.onSource("connecting");
    // The client library retries every drop except one the server made
    // itself; a backend that closes the socket (a restart, say) is still the
    // page's backend, so the link tries again after the usual first delay.
    if (reason === "io server disconnect") rejoin = setTimeout(() => socket.connect(), socket.io.reconnectionDelay());
  });

  const stopFallback = scheduleSimulatorFallback(() => {
    fallbackDue = true;
    if (!attemptUnderWay) switchToSimulator();
  }, shellProbe, handlers.onError);

  return {
    close() {
      stopFallback();
      fallbackDue = false;
      clearTimeout(rejoin);
      clearTimeout(handshakeTimer);
      // A connected socket reports its disconnect here, which puts the source back to "connecting".
      socket.close();
      simulator?.close();
      simulator = null;
      setBackend(null);
    },
  };
}
