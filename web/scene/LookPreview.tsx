import { Canvas, useFrame } from "@react-three/fiber";
import { Component, useRef, type ReactNode } from "react";
import type { Group } from "three";
import type { Look } from "../core/records";
import { AvatarFigure } from "./avatar/AvatarFigure";
import "./lookPreview.css";

/** Radians per second the previewed figure turns. */
const turnSpeed = 0.6;

function TurningFigure({ look }: { look: Look }) {
  const group = useRef<Group>(null);
  useFrame((_, delta) => {
    if (group.current) group.current.rotation.y += turnSpeed * delta;
  });
  return (
    <group ref={group}>
      <AvatarFigure look={look} pose="standing" />
    </group>
  );
}

/** Keeps the editor usable when the preview's 3D view cannot start (no WebGL context to be had). */
class WithoutPreviewOnError extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? null : this.props.children;
  }
}

/** The 3D view sizes itself by watching its box; without that there is no view to draw. */
const canDraw = () => typeof ResizeObserver === "function";

/**
 * The box's layout size, not its size on screen: the dialog grows in from
 * 98 %, and a canvas measured during that would stay a few pixels short of
 * its box once the dialog stands still.
 */
const layoutSize = { offsetSize: true };

/**
 * The figure of a look, standing and slowly turning, in a small 3D view of
 * its own. Its WebGL context lives as long as the preview is shown.
 */
export function LookPreview({ look }: { look: Look }) {
  return (
    <div className="look-preview">
      {canDraw() && (
        <WithoutPreviewOnError>
          <Canvas
            orthographic
            flat
            resize={layoutSize}
            dpr={[1, 2]}
            gl={{ alpha: true, antialias: true }}
            // Given a rotation, the camera keeps looking straight down the negative z axis.
            camera={{ position: [0, 0.66, 5], rotation: [0, 0, 0], zoom: 130, near: 0.1, far: 20 }}
          >
            <ambientLight intensity={1.1} />
            <hemisphereLight args={["#FFF6E6", "#D9D2C3", 0.6]} />
            <directionalLight position={[2, 4, 3]} intensity={1.9} color="#FFE6C4" />
            <TurningFigure look={look} />
          </Canvas>
        </WithoutPreviewOnError>
      )}
    </div>
  );
}
