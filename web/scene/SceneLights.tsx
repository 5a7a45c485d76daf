import { sunName } from "./building/storeyPasses";
import { renderQuality } from "./renderQuality";

/** The building's lights: a warm sun casting shadows over the whole stack, softened by ambient and sky light. */
export function SceneLights() {
  const { shadowMapSize } = renderQuality();
  return (
    <>
      <ambientLight intensity={1.1} />
      <hemisphereLight args={["#FFF6E6", "#D9D2C3", 0.6]} />
      <directionalLight
        name={sunName}
        color="#FFE6C4"
        intensity={1.9}
        position={[9, 26, 12]}
        castShadow
        shadow-mapSize={[shadowMapSize, shadowMapSize]}
        shadow-bias={-0.0005}
        shadow-normalBias={0.03}
        shadow-camera-left={-16}
        shadow-camera-right={16}
        shadow-camera-top={22}
        shadow-camera-bottom={-16}
        shadow-camera-near={1}
        shadow-camera-far={80}
      />
    </>
  );
}
