import { useEffect, useState } from "react";
import { ImageLoader } from "three";

// Logo pictures, decoded once per page. Every storey that shows a logo takes
// its picture from here each time it is drawn anew, and a logo that cannot be
// decoded (a data URL cut short, say) is tried once and then left off the
// wall: each try would be another error in the console.

/** A decoded logo, or null for one that cannot be decoded. */
export type LogoPicture = HTMLImageElement | null;

export type PictureLoader = (source: string) => Promise<LogoPicture>;

/** How many logos' outcomes are remembered: a building's floors, with room to spare. */
const rememberedLogos = 32;

function loadPicture(source: string): Promise<LogoPicture> {
  // Only an image data URL is ever loaded: a logo is never a reason to reach out to the network.
  if (!/^data:image\//i.test(source)) return Promise.resolve(null);
  return new Promise((resolve) => new ImageLoader().load(source, resolve, undefined, () => resolve(null)));
}

/** The logo cache of one page; `load` is replaced in tests. */
export function createLogoPictures(load: PictureLoader = loadPicture) {
  const pictures = new Map<string, Promise<LogoPicture>>();
  return {
    picture(source: string): Promise<LogoPicture> {
      let picture = pictures.get(source);
      if (picture === undefined) {
        picture = load(source);
        pictures.set(source, picture);
        if (pictures.size > rememberedLogos) pictures.delete(pictures.keys().next().value!);
      }
      return picture;
    },
  };
}

const pageLogoPictures = createLogoPictures();

/** The decoded picture of a logo; null while it decodes, when it cannot be decoded and when there is none. */
export function useLogoPicture(source: string | null): LogoPicture {
  const [decoded, setDecoded] = useState<{ source: string; picture: LogoPicture } | null>(null);
  useEffect(() => {
    if (source === null) return;
    let current = true;
    void pageLogoPictures.picture(source).then((picture) => {
      if (current) setDecoded({ source, picture });
    });
    return () => {
      current = false;
    };
  }, [source]);
  return decoded !== null && decoded.source === source ? decoded.picture : null;
}
