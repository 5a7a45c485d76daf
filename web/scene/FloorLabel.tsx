import { palette } from "./palette";
import { TextSign } from "./TextSign";

/** A small sign laid flat on the ground. */
export function FloorLabel({ text, position }: { text: string; position: [number, number, number] }) {
  return <TextSign text={text} color={palette.dark} height={0.16} position={position} rotation={[-Math.PI / 2, 0, 0]} />;
}
