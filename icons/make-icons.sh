#!/usr/bin/env bash
# Draws the NIRAL icon (the same little building as the page's niral.svg)
# with ImageMagick and writes every size the configuration names. The PNGs
# are committed; run this again only when the artwork changes.
set -euo pipefail
cd "$(dirname "$0")"

master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

# Drawn on a 64-unit grid at 16 pixels per unit, then scaled down for each size.
u=16
r() { echo "$(($1 * u)),$(($2 * u)) $((($1 + $3) * u - 1)),$((($2 + $4) * u - 1))"; }
windows=""
for y in 14 26 38; do
  for x in 20 36; do windows+="rectangle $(r $x $y 8 6) "; done
done
convert -size 1024x1024 xc:none \
  -fill '#2c2c2a' -draw "roundrectangle $(r 14 6 36 54) $((3 * u)),$((3 * u))" \
  -fill '#7a776f' -draw "roundrectangle $(r 10 56 44 4) $u,$u" \
  -fill '#ef9f27' -draw "$windows" \
  -fill '#1d9e75' -draw "rectangle $(r 28 48 8 12)" \
  "PNG32:$master"

for size in 16 24 32 48 64 256; do
  convert "$master" -filter Lanczos -resize "${size}x${size}" "PNG32:app-${size}.png"
done
cp app-32.png 32x32.png
convert "$master" -filter Lanczos -resize 128x128 PNG32:128x128.png
convert "$master" -filter Lanczos -resize 256x256 PNG32:128x128@2x.png
convert app-16.png app-24.png app-32.png app-48.png app-64.png app-256.png icon.ico
python3 - <<'PY'
import struct
# An .icns file is a header and a list of (type, length, PNG bytes) entries.
entries = [(b"icp4", "app-16.png"), (b"icp5", "app-32.png"), (b"ic07", "128x128.png"),
           (b"ic08", "app-256.png")]
body = b"".join(t + struct.pack(">I", 8 + len(d)) + d
                for t, d in ((t, open(f, "rb").read()) for t, f in entries))
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(body)) + body)
PY
