import { OrbitControls } from "@react-three/drei";
import { Canvas } from "@react-three/fiber";
import { useEffect, useMemo } from "react";
import { MeshStandardMaterial } from "three";
import { AvatarFigure } from "./avatar/AvatarFigure";
import { poseNames } from "./avatar/poses";
import { FloorLabel } from "./FloorLabel";
import { galleryAccessories, galleryHeadShapes, galleryLook } from "./galleryLooks";
import { box, plane } from "./geometries";
import { palette } from "./palette";
import { PerfOverlay } from "./PerfOverlay";
import { Turntable } from "./Turntable";

const seatedPoses: ReadonlySet<string> = new Set(["sitting", "sitting-typing", "sitting-thinking", "sleeping"]);

/** Plain flat-coloured materials of the gallery's ground and seats; the switch `toon` leaves them alone. */
function usePlainMaterial(color: string): MeshStandardMaterial {
  const material = useMemo(() => new MeshStandardMaterial({ color, flatShading: true, roughness: 1, metalness: 0 }), [color]);
  useEffect(() => () => material.dispose(), [material]);
  return material;
}

function CombinationGrid() {
  return (
    <>
      {galleryHeadShapes.map((head, row) =>
        galleryAccessories.map((accessory, column) => (
          <group key={`${head}-${accessory}`} name={`look:${head}:${accessory}`} position={[-3 + 1.5 * column, 0, -2.55 + 1.7 * row]}>
            <Turntable speed={0.35}>
              <AvatarFigure look={galleryLook(5 * row + column, head, accessory)} pose="standing" />
            </Turntable>
            <FloorLabel text={`${head} · ${accessory}`} position={[0, 0.01, 0.6]} />
          </group>
        )),
      )}
    </>
  );
}

function PoseRow() {
  const seat = usePlainMaterial(palette.woodDark);
  return (
    <>
      {poseNames.map((pose, i) => (
        <group key={pose} name={`pose:${pose}`} position={[-3.75 + 1.5 * i, 0, 2.85]}>
          <Turntable speed={0.25}>
            {seatedPoses.has(pose) && <mesh geometry={box(0.44, 0.46, 0.44)} material={seat} position={[0, 0.23, 0]} castShadow receiveShadow />}
            <AvatarFigure look={galleryLook(i + 4, galleryHeadShapes[i % 3], galleryAccessories[(2 * i) % 5])} pose={pose} />
          </Turntable>
          <FloorLabel text={pose} position={[0, 0.01, 0.7]} />
        </group>
      ))}
    </>
  );
}

function Ground() {
  const material = usePlainMaterial("#ECE6DA");
  return <mesh geometry={plane(30, 30)} material={material} rotation={[-Math.PI / 2, 0, 0]} receiveShadow />;
}

/** The page for the switch `looks`: every head shape with every accessory, and every pose, on turning stands. */
export function LooksGallery() {
  return (
    <div style={{ width: "100vw", height: "100vh" }}>
      <Canvas
        shadows="percentage"
        flat
        orthographic
        camera={{ position: [10, 10, 10], zoom: 120, near: 0.1, far: 100 }}
        style={{ background: palette.background }}
      >
        <color attach="background" args={[palette.background]} />
        <OrbitControls target={[0, 0.5, 0.6]} enableDamping enableRotate enableZoom enablePan makeDefault />
        <ambientLight intensity={0.7} />
        <directionalLight
          color="#FFE6C4"
          intensity={1.8}
          position={[6, 10, 5]}
          castShadow
          shadow-mapSize={[2048, 2048]}
          shadow-camera-left={-8}
          shadow-camera-right={8}
          shadow-camera-top={8}
          shadow-camera-bottom={-8}
          shadow-camera-near={0.5}
          shadow-camera-far={40}
          shadow-bias={-0.0005}
        />
        <Ground />
        <CombinationGrid />
        <PoseRow />
        <PerfOverlay />
      </Canvas>
    </div>
  );
}
