import { useEffect, useMemo } from "react";
import { useSceneMaterial } from "../MaterialScope";
import { batchParts, type PartBatch, type PartSpec } from "./partSpec";

function BatchMesh({ batch }: { batch: PartBatch }) {
  const material = useSceneMaterial(batch.color, batch.extras);
  return <mesh geometry={batch.geometry} material={material} castShadow={batch.cast} receiveShadow={batch.receive} />;
}

/**
 * Draws still furniture in as few calls as its materials allow: the parts of
 * one material and shadow setting become one mesh. The merged geometries
 * belong to this element and are released when the parts change or it goes;
 * the materials come from the storey's pool, so fading reaches them as usual.
 */
export function MergedParts({ parts }: { parts: readonly PartSpec[] }) {
  const batches = useMemo(() => batchParts(parts), [parts]);
  useEffect(
    () => () => {
      for (const batch of batches) batch.geometry.dispose();
    },
    [batches],
  );
  return (
    <>
      {batches.map((batch) => (
        <BatchMesh key={batch.key} batch={batch} />
      ))}
    </>
  );
}
