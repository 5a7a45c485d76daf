// One window's link to the local backend. The socket is owned here from open
// to close; the current backend follows its connection, and when no backend
// has answered in time the in-page simulator takes over for good.

import { io } from "socket.io-client";
import { eventProblem } from "../eventCheck";
import type { BackendEvent } from "../events";
import { backendUrl } from "./address";
import type { BackendConnection, ConnectionHandlers } from "./contract";
import { setBackend } from "./current";
import { startSimulatorBackend } from "./simulatorBackend";
import { scheduleSimulatorFallback, shellBackendProbe, type ShellBackendProbe } from "./simulatorFallback";
import { socketCommands, socketQueries } from "./socketBackend";

/** Hands a well-formed event on; a malformed one is dropped with a warning so it never reaches the store. */
function deliverEvent(value: unknown, onEvent: (event: BackendEvent) => void): void {
  const problem = eventProblem(value);
  if (problem !== null) {
    console.warn(`NIRAL: ignored a backend event (${problem})`);
    return;
  }
  onEvent(value as BackendEvent);
}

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
): BackendConnection {
  if (forceSimulator) return startSimulatorBackend(handlers);

  const socket = io(address, {
    transports: ["websocket"],
    reconnectionDelayMax: 3000,
  });
  const commands = socketCommands(socket, handlers.onError);
  const queries = socketQueries(socket, handlers.onError);
  let everConnected = false;
  let simulator: BackendConnection | null = null;

  socket.on("event", (value: unknown) => deliverEvent(value, handlers.onEvent));
  socket.on("connect", () => {
    everConnected = true;
    stopFallback();
    setBackend(commands, queries);
    handlers.onSource("server");
  });
  socket.on("disconnect", () => {
    setBackend(null);
    handlers.onSource("connecting");
  });

  const stopFallback = scheduleSimulatorFallback(() => {
    // Once the backend has been seen the link only ever reconnects to it.
    if (everConnected) return;
    socket.close();
    simulator = startSimulatorBackend(handlers);
  }, shellProbe);

  return {
    close() {
      stopFallback();
      // A connected socket reports its disconnect here, which puts the source back to "connecting".
      socket.close();
      simulator?.close();
      simulator = null;
      setBackend(null);
    },
  };
}
