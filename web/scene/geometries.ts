import {
  BoxGeometry,
  CapsuleGeometry,
  CylinderGeometry,
  ExtrudeGeometry,
  IcosahedronGeometry,
  PlaneGeometry,
  RingGeometry,
  Shape,
  SphereGeometry,
  TorusGeometry,
  type BufferGeometry,
} from "three";

// Every mesh of the scene draws from these shared geometries: one per shape
// and size for the life of the page, so adding a figure or a storey uploads
// nothing new and nothing needs releasing.
const cache = new Map<string, BufferGeometry>();

function shared<T extends BufferGeometry>(key: string, make: () => T): T {
  let geometry = cache.get(key);
  if (!geometry) {
    geometry = make();
    cache.set(key, geometry);
  }
  return geometry as T;
}

export function box(width: number, height: number, depth: number): BoxGeometry {
  return shared(`box:${width}:${height}:${depth}`, () => new BoxGeometry(width, height, depth));
}

/** Cylinder by top radius, bottom radius, height and sides. */
export function cylinder(top: number, bottom: number, height: number, sides: number): CylinderGeometry {
  return shared(`cyl:${top}:${bottom}:${height}:${sides}`, () => new CylinderGeometry(top, bottom, height, sides));
}

export function sphere(radius: number, widthSegments: number, heightSegments: number): SphereGeometry {
  return shared(`sph:${radius}:${widthSegments}:${heightSegments}`, () => new SphereGeometry(radius, widthSegments, heightSegments));
}

/** The upper half of a sphere. */
export function dome(radius: number, widthSegments: number, heightSegments: number): SphereGeometry {
  return shared(
    `dome:${radius}:${widthSegments}:${heightSegments}`,
    () => new SphereGeometry(radius, widthSegments, heightSegments, 0, Math.PI * 2, 0, Math.PI / 2),
  );
}

/** Capsule by radius and the length of its straight part. */
export function capsule(radius: number, length: number, capSegments: number, radialSegments: number): CapsuleGeometry {
  return shared(`cap:${radius}:${length}:${capSegments}:${radialSegments}`, () => new CapsuleGeometry(radius, length, capSegments, radialSegments));
}

export function torus(radius: number, tube: number, radialSegments: number, tubularSegments: number, arc = Math.PI * 2): TorusGeometry {
  return shared(
    `torus:${radius}:${tube}:${radialSegments}:${tubularSegments}:${arc}`,
    () => new TorusGeometry(radius, tube, radialSegments, tubularSegments, arc),
  );
}

export function plane(width: number, height: number): PlaneGeometry {
  return shared(`plane:${width}:${height}`, () => new PlaneGeometry(width, height));
}

export function ring(inner: number, outer: number, segments: number): RingGeometry {
  return shared(`ring:${inner}:${outer}:${segments}`, () => new RingGeometry(inner, outer, segments));
}

export function icosahedron(radius: number): IcosahedronGeometry {
  return shared(`ico:${radius}`, () => new IcosahedronGeometry(radius, 0));
}

/**
 * A box with rounded vertical edges and bevelled faces, centred on the
 * origin: a rounded-rectangle outline extruded through the depth, with
 * `smoothness` segments on each corner arc.
 */
export function roundedBox(width: number, height: number, depth: number, radius: number, smoothness = 2): ExtrudeGeometry {
  return shared(`rbox:${width}:${height}:${depth}:${radius}:${smoothness}`, () => {
    const eps = 0.00001;
    const inner = radius - eps;
    const outline = new Shape();
    outline.absarc(eps, eps, eps, -Math.PI / 2, -Math.PI, true);
    outline.absarc(eps, height - inner * 2, eps, Math.PI, Math.PI / 2, true);
    outline.absarc(width - inner * 2, height - inner * 2, eps, Math.PI / 2, 0, true);
    outline.absarc(width - inner * 2, eps, eps, 0, -Math.PI / 2, true);
    const geometry = new ExtrudeGeometry(outline, {
      depth: depth - radius * 2,
      bevelEnabled: true,
      bevelSegments: smoothness,
      steps: 1,
      bevelSize: radius - eps,
      bevelThickness: radius,
      curveSegments: smoothness,
    });
    geometry.center();
    return geometry;
  });
}
