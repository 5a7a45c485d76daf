// The three.js classes that the page's canvases create from JSX elements
// (<group>, <mesh>, lights, the background colour, the cameras and the
// pieces of drei's overlays). The canvas registers exactly these, rather
// than the whole library, so the bundle leaves out what the building never
// uses. An element missing here fails at once with a message that names it.
export {
  AmbientLight,
  Color,
  DirectionalLight,
  Group,
  HemisphereLight,
  Mesh,
  OrthographicCamera,
  PlaneGeometry,
  ShaderMaterial,
} from "three";
