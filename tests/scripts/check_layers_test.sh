#!/usr/bin/env bash
# scripts/check_layers on a small tree of its own: each case is a file with one include, and
# either no complaint or the one line naming the file, the line and the rule it breaks.
#
#     tests/scripts/check_layers_test.sh [path/to/check_layers]
set -uo pipefail
check=${1:-$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_layers}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

rule="(layers: engine <- packages <- traffic, ads <- game <- missions <- content <- app)"
passed=0
failed=0

# case FILE INCLUDE-LINE EXPECTED-LINE (empty: accepted). The include goes on line 3.
case_() {
  local file=$1 include=$2 expected=$3
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/$(dirname "$file")"
  printf '// a file of the layer\n#pragma once\n%s\nint x;\n' "$include" > "$tree/$file"
  local out rc
  out=$("$check" "$tree" 2>&1)
  rc=$?
  local want_rc=0
  [ -n "$expected" ] && want_rc=1
  if [ "$out" == "$expected" ] && [ $rc == $want_rc ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: %s with %s\n  expected (exit %s): %s\n  got (exit %s):      %s\n' \
      "$file" "$include" "$want_rc" "$expected" "$rc" "$out"
  fi
}

case_ engine/core/a.h '#include "engine/scene/ref.h"' ''
case_ app/main.cpp '#include "content/game_scene.h"' ''
case_ missions/m.cpp '#include "traffic/lane.h"' ''
case_ content/c.cpp '#include <vector>' ''
case_ content/c.cpp '#include "gtest/gtest.h"' ''
case_ game/g.cpp '// #include "app/runner/runtime.h"' ''
case_ engine/core/bad.h '#include "game/canvas_handler.h"' \
  "engine/core/bad.h:3: includes \"game/canvas_handler.h\", but engine may include only engine $rule"
case_ engine/uidraw/deep/bad.cpp '  #  include <content/vehicle_pictures.h>' \
  "engine/uidraw/deep/bad.cpp:3: includes \"content/vehicle_pictures.h\", but engine may include only engine $rule"
case_ traffic/t.cpp '#include "ads/admob_manager.h"' \
  "traffic/t.cpp:3: includes \"ads/admob_manager.h\", but traffic may include only traffic packages engine $rule"
case_ ads/a.cpp '#include "traffic/lane.h"' \
  "ads/a.cpp:3: includes \"traffic/lane.h\", but ads may include only ads packages engine $rule"
case_ content/c.cpp '#include "app/runner/runtime.h"' \
  "content/c.cpp:3: includes \"app/runner/runtime.h\", but content may include only content missions game traffic ads packages engine $rule"
case_ packages/p.cpp '#include "../game/canvas_handler.h"' \
  "packages/p.cpp:3: includes \"../game/canvas_handler.h\": name headers from the source root, not with \"..\" $rule"

echo "$passed passed, $failed failed"
[ $failed == 0 ]
