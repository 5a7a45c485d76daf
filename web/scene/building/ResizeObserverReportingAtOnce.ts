/**
 * A resize observer that also reports as soon as it starts observing. The
 * native one first reports at the next rendering update, which at start-up
 * comes only after the whole page's first style, layout and paint: the 3D
 * view would wait that long to learn its size before it can make its GL
 * context. Whoever is told reads the size itself (the canvas's measure asks
 * for the element's box), so the first report carries no entries.
 */
export class ResizeObserverReportingAtOnce extends ResizeObserver {
  readonly #report: ResizeObserverCallback;

  constructor(report: ResizeObserverCallback) {
    super(report);
    this.#report = report;
  }

  override observe(target: Element, options?: ResizeObserverOptions): void {
    super.observe(target, options);
    this.#report([], this);
  }
}
