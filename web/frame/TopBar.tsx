import { useRef } from "react";
import { useShallow } from "zustand/react/shallow";
import { companyName } from "../core/format";
import { appStore, useAppStore } from "../core/store";
import { useBarTooltip } from "../controls/useBarPopup";
import { BalanceBadge } from "../manage/BalanceBadge";
import { FloorMenu } from "../manage/FloorMenu";
import { ApprovalsButton } from "./ApprovalsButton";
import { MoreMenu } from "./MoreMenu";
import { SoundControl } from "../desktop/SoundControl";
import { UpdateButton } from "../desktop/UpdateButton";
import { QuotaChip } from "./QuotaChip";
import { floorsTopDown } from "../core/floors";
import { shownFloor } from "./shownFloor";
import { SourceChip } from "./SourceChip";
import { useTopBarBottom } from "./useTopBarBottom";

/** The bar across the top: brand and link state, camera and floor, then approvals, tasks and tools. */
export function TopBar() {
  const showQuota = useAppStore((s) => s.source === "server" && s.auth === "plan");
  const company = useAppStore((s) => companyName(s.setup));
  const floors = useAppStore(useShallow((s) => floorsTopDown(s.floors)));
  const selectedFloorId = useAppStore((s) => s.selectedFloorId);
  const cameraMode = useAppStore((s) => s.cameraMode);
  const floor = shownFloor(floors, selectedFloorId);
  const floorMode = cameraMode === "floor";
  const { openDialog, setCameraMode, enterFloor } = appStore.getState();
  const bar = useRef<HTMLElement>(null);
  const brandTooltip = useBarTooltip(`NIRAL by Velkop · ${company}`);
  const floorTooltip = useBarTooltip(floor?.name);
  useTopBarBottom(bar);

  return (
    <header className="top-bar" ref={bar}>
      {/* The brand, the link's state and the floor share one line: the floor list gives way first. */}
      <div className="top-main">
        <div className="top-group top-group-left">
          <span className="brand-logo" aria-hidden="true" />
          {/* A long company name is cut short on screen; the tooltip keeps it whole. */}
          <span className="brand" title={brandTooltip}>
            NIRAL <span className="brand-maker wide-only">by Velkop · {company}</span>
          </span>
          <SourceChip />
          {showQuota && <QuotaChip />}
          <UpdateButton />
        </div>

        <div className="top-group top-group-middle">
          <div className="camera-switch" role="group" aria-label="Modo de cámara">
            <button type="button" aria-pressed={!floorMode} onClick={() => setCameraMode("cut")}>
              Corte
            </button>
            <button type="button" aria-pressed={floorMode} onClick={() => floor && enterFloor(floor.id)}>
              Piso
            </button>
          </div>
          {/* As wide as the shown floor's name (up to a cap), not as its longest option. */}
          <span className="floor-pick" data-name={floor?.name ?? ""}>
            <select
              className="floor-select"
              aria-label="Piso"
              title={floorTooltip}
              value={floor?.id ?? ""}
              onChange={(event) => {
                if (event.target.value) enterFloor(event.target.value);
                // The list keeps no focus once a floor is chosen: the page's keys work again at once,
                // and a letter typed next does not silently choose another floor.
                event.target.blur();
              }}
            >
              {floors.length === 0 && <option value="" />}
              {floors.map((f) => (
                <option key={f.id} value={f.id}>
                  {f.name}
                </option>
              ))}
            </select>
          </span>
          {floor && <BalanceBadge account={floor.id} />}
          {floorMode && floor && <FloorMenu floor={floor} />}
        </div>
      </div>

      <div className="top-group top-group-right">
        <ApprovalsButton />
        <button
          type="button"
          className="btn"
          onClick={() => openDialog({ kind: "tasks", floorId: floorMode ? floor?.id : undefined })}
        >
          Tareas
        </button>
        <SoundControl />
        <MoreMenu floorId={floorMode ? floor?.id : undefined} />
        <button type="button" className="btn btn-main" onClick={() => openDialog({ kind: "createAgent", floorId: floor?.id })}>
          + Agente
        </button>
      </div>
    </header>
  );
}
