import { describe, expect, it, vi } from "vitest";
import { createLogoPictures, type LogoPicture } from "./logoPictures";

const picture = {} as HTMLImageElement;

describe("logo pictures", () => {
  it("decode each logo once, a broken one too, however many storeys ask for it and however often", async () => {
    const load = vi.fn(async (source: string): Promise<LogoPicture> => (source.endsWith("bueno") ? picture : null));
    const logos = createLogoPictures(load);
    const asked = ["data:image/png;base64,bueno", "data:image/png;base64,cortad", "data:image/png;base64,bueno", "data:image/png;base64,cortad"];
    const first = await Promise.all(asked.map((source) => logos.picture(source)));
    const again = await Promise.all(asked.map((source) => logos.picture(source)));
    expect(first).toEqual([picture, null, picture, null]);
    expect(again).toEqual(first);
    expect(load.mock.calls.map(([source]) => source)).toEqual(["data:image/png;base64,bueno", "data:image/png;base64,cortad"]);
  });

  it("forget the oldest logo only past a building's worth of them", async () => {
    const load = vi.fn(async (): Promise<LogoPicture> => null);
    const logos = createLogoPictures(load);
    for (let i = 0; i < 33; i++) await logos.picture(`data:image/png;base64,${i}`);
    await logos.picture("data:image/png;base64,32");
    await logos.picture("data:image/png;base64,1");
    expect(load).toHaveBeenCalledTimes(33);
    await logos.picture("data:image/png;base64,0");
    expect(load).toHaveBeenCalledTimes(34);
  });
});
