import type { Floor } from "./records";

/**
 * The floor's logo when it is an image data URL, else null: anything else
 * from the backend (a web address, a file path, a broken text) counts as no
 * logo, so nothing is ever fetched for it.
 */
export function floorLogo(floor: Pick<Floor, "logo">): string | null {
  const logo = floor.logo;
  return typeof logo === "string" && /^data:image\//i.test(logo) ? logo : null;
}
