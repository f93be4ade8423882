#!/usr/bin/env bash
# Writes bunny.obj from the npm package "bunny" (the Stanford bunny): its
# positions and triangles as they stand. Run by hand; the OBJ is kept in the
# tree so builds need no registry.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack bunny@1.0.1 >/dev/null
tar xzf bunny-1.0.1.tgz
node -e '
const b = require("./package/index.js");
let s = "# The Stanford bunny as the npm package \"bunny\" 1.0.1 ships it (positions and\n# triangles, unchanged), written as OBJ by content/models/bunny_from_npm.sh.\n";
for (const p of b.positions) s += "v " + p.join(" ") + "\n";
for (const c of b.cells) s += "f " + c.map(i => i + 1).join(" ") + "\n";
require("fs").writeFileSync(process.argv[1], s);
' "$here/bunny.obj"
