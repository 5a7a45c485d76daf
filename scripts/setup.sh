#!/usr/bin/env bash
# Installs what NIRAL needs on a Debian 12 machine and builds it.
# Safe to run again: only missing packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(
  # C++ toolchain and tests
  build-essential cmake pkg-config clang-format googletest libgtest-dev
  # the shell's libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libsodium-dev
  libcurl4-openssl-dev nlohmann-json3-dev libkeybinder-3.0-dev libx11-dev
  # the page's sound inside the window (WebKitGTK plays through GStreamer)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-alsa
  # browser and desktop tests; the engine's own WebDriver drives the page in the window
  chromium xvfb xauth xdotool x11-utils imagemagick openbox dbus dbus-x11 openssl
  webkit2gtk-driver xclip x11-xkb-utils
  # a network of its own for each suite or desktop test that listens on a fixed port
  iproute2
  # what the page draws with
  fonts-inter fonts-noto-color-emoji
)

missing=()
for pkg in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The lock file's packages need the Node.js that package.json asks for
# ("engines": ">=20.19"); an older one installs them and fails later.
if ! command -v node >/dev/null; then
  echo "setup: Node.js is missing; NIRAL needs $(sed -nE 's/.*"node": *"([^"]+)".*/\1/p' package.json)" >&2
  exit 1
fi
if ! node -e '
  const wanted = require("./package.json").engines.node;
  const floor = /^>=\s*(\d+)(?:\.(\d+))?(?:\.(\d+))?$/.exec(wanted);
  if (!floor) { console.error(`setup: cannot read the Node.js version package.json asks for: ${wanted}`); process.exit(1); }
  const need = floor.slice(1).map((part) => Number(part ?? 0));
  const have = process.versions.node.split(".").map(Number);
  const first = need.findIndex((part, i) => have[i] !== part);
  if (first >= 0 && have[first] < need[first]) { console.error(`setup: NIRAL needs Node.js ${wanted} (package.json); this machine has ${process.versions.node}`); process.exit(1); }
'; then
  exit 1
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi

npm run --silent build
