import { StrictMode, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./frame/App";
import { CompactView } from "./frame/CompactView";
import { chooseView, readSwitches } from "./frame/switches";
import { LooksGallery } from "./scene/LooksGallery";
import "./style.css";
import "./frame/frame.css";

const switches = readSwitches(window.location.search);

function pageView(): ReactNode {
  switch (chooseView(switches)) {
    case "looks":
      return <LooksGallery />;
    case "compact":
      return <CompactView forceSimulator={switches.sim} />;
    case "app":
      return <App forceSimulator={switches.sim} />;
  }
}

createRoot(document.getElementById("root")!).render(<StrictMode>{pageView()}</StrictMode>);
