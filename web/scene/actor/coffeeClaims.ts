/**
 * Who stands at which place around one storey's coffee table. An actor
 * heading for coffee takes the first place nobody holds and keeps it until it
 * no longer wants to be there, so idle agents gather round the table instead
 * of standing inside each other.
 */
export class CoffeeClaims {
  private readonly holders: (object | null)[] = [];

  /** The place `holder` holds, or the first free one, which it then holds. */
  claim(holder: object): number {
    const held = this.holders.indexOf(holder);
    if (held >= 0) return held;
    const free = this.holders.indexOf(null);
    const place = free >= 0 ? free : this.holders.length;
    this.holders[place] = holder;
    return place;
  }

  release(holder: object): void {
    const held = this.holders.indexOf(holder);
    if (held >= 0) this.holders[held] = null;
  }
}
