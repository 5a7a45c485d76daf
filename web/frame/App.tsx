import { useEffect } from "react";
import { backendUrl, connectBackend, startSharedSimulator } from "../core/link";
import { shellBackendProbe } from "../core/link/simulatorFallback";
import { snapshotOf } from "../core/snapshotOf";
import { appStore, useAppStore } from "../core/store";
import { downloadNotice, listenForDownloads } from "../bridge/downloads";
import { registerGlobalShortcut } from "../bridge/globalShortcut";
import { notifyOnEvent } from "../desktop/notifications";
import { soundEngine } from "../desktop/soundEngine";
import { saveSoundSettings } from "../bridge/soundSettings";
import { soundEventContext } from "../desktop/soundToggle";
import { BuildingView } from "../scene/building/BuildingView";
import { AgentPanel } from "../work/AgentPanel";
import { DialogHost } from "./DialogHost";
import { NoticeToast } from "./NoticeToast";
import { createEventRouter, type EventListenerAfterStore } from "./routeEvent";
import { installKeyboardShortcuts } from "./shortcuts";
import { TopBar } from "./TopBar";
import { ViewBoundary } from "./ViewBoundary";
import { VisitorPanel } from "./VisitorPanel";

const playSound: EventListenerAfterStore = (event, _before, after) => soundEngine.onEvent(event, soundEventContext(after));

/** The main view: the building with the top bar, panels, dialogs and notice over it. */
export function App({ forceSimulator }: { forceSimulator: boolean }) {
  const sound = useAppStore((s) => s.sound);
  // A new panel for every selected agent, so nothing typed for one reaches the next.
  const selectedAgentId = useAppStore((s) => s.selectedAgentId);

  useEffect(() => {
    void registerGlobalShortcut();
  }, []);

  useEffect(() => {
    const { setSource, setNotice } = appStore.getState();
    // Without a backend this window's simulator is the program's one: the
    // compact window shows its world.
    const connection = connectBackend(
      { onEvent: createEventRouter(appStore, [notifyOnEvent, playSound]), onSource: setSource, onError: setNotice },
      forceSimulator,
      backendUrl,
      shellBackendProbe(),
      (handlers) => startSharedSimulator(handlers, () => snapshotOf(appStore.getState())),
    );
    return () => connection.close();
  }, [forceSimulator]);

  useEffect(() => installKeyboardShortcuts(appStore.getState), []);

  // The shell saves the page's downloads and says where: the user is told.
  useEffect(() => listenForDownloads((outcome) => appStore.getState().setNotice(downloadNotice(outcome))), []);

  useEffect(() => {
    soundEngine.setSettings(sound);
    saveSoundSettings(sound);
  }, [sound]);

  return (
    <div className="app">
      <div className="building-layer">
        <BuildingView />
      </div>
      <TopBar />
      <ViewBoundary key={selectedAgentId} name="agent panel">
        <AgentPanel />
      </ViewBoundary>
      <ViewBoundary name="visitor panel">
        <VisitorPanel />
      </ViewBoundary>
      <DialogHost />
      <NoticeToast />
    </div>
  );
}
