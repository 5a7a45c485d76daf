import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./style.css";

function Placeholder() {
  return <main style={{ padding: 24 }}>NIRAL</main>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Placeholder />
  </StrictMode>,
);
