#!/usr/bin/env bash
# Tests of tools/floors-check.py on a small tree of its own: an include that climbs a floor fails the
# check and names the file and both folders; the same tree without it passes; a folder that no floor
# lists is refused; a standard lock, wait or thread anywhere in the sources fails it with its file and
# line, while a build tree's files are not looked at.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

passed=0 failed=0
check() { # check NAME CONDITION-STATUS [DETAIL]
    if [ "$2" -eq 0 ]; then
        passed=$((passed + 1)); echo "ok: $1"
    else
        failed=$((failed + 1)); echo "FAILED: $1${3:+ ($3)}"
    fi
}
floors() { python3 "$root/tools/floors-check.py" "$tree" base base/dialogs app; }

mkdir -p "$tree/base/dialogs" "$tree/app"
printf '#pragma once\n' >"$tree/base/Text.h"
printf '#pragma once\n#include "base/Text.h"\n' >"$tree/base/dialogs/Kit.h"
printf '#pragma once\n' >"$tree/app/MainWindow.h"
printf '#include "app/MainWindow.h"\n#include "base/dialogs/Kit.h"\n#include <windows.h>\n#include "Support.h"\n' \
    >"$tree/app/MainWindow.cpp"
out=$(floors); status=$?
[ "$status" -eq 0 ] && [[ "$out" == *"3 includes checked over 3 folders: none climbs"* ]]
check "includes of the own floor and the floors below pass" $? "status $status: $out"

printf '#include "base/Text.h"\n#include "app/MainWindow.h"\n' >"$tree/base/Text.cpp"
out=$(floors); status=$?
[ "$status" -eq 1 ] &&
    [[ "$out" == *'base/Text.cpp:2: includes "app/MainWindow.h": folder base/ (floor 0) reaches up to folder app/ (floor 2)'* ]]
check "a base file including the main window fails, naming the file and both folders" $? "status $status: $out"
printf '#include "base/dialogs/Kit.h"\n' >"$tree/base/Text.cpp"
out=$(floors); status=$?
[ "$status" -eq 1 ] && [[ "$out" == *'folder base/ (floor 0) reaches up to folder base/dialogs/ (floor 1)'* ]]
check "a folder below its own subfolder's floor is held to it" $? "status $status: $out"
rm "$tree/base/Text.cpp"
out=$(floors); status=$?
[ "$status" -eq 0 ]
check "with the climbing include gone the check passes again" $? "status $status: $out"

mkdir -p "$tree/app/extra"
out=$(floors); status=$?
[ "$status" -eq 1 ] && [[ "$out" == *"app/extra/: a folder that no floor lists"* ]]
check "a folder that no floor lists is refused" $? "status $status: $out"
rmdir "$tree/app/extra"
mkdir -p "$tree/webdata"
printf '#pragma once\n' >"$tree/webdata/Http.h"
printf '#include "webdata/Http.h"\n' >"$tree/app/Fetch.cpp"
out=$(floors); status=$?
[ "$status" -eq 1 ] && [[ "$out" == *'app/Fetch.cpp:1: includes "webdata/Http.h": folder webdata/ is on no floor'* ]]
check "an include of a folder on no floor is refused" $? "status $status: $out"

rm "$tree/app/Fetch.cpp"
rm -r "$tree/webdata"

# The standard library's locks, waits and threads, in a product file, a test or a bench alike.
mkdir -p "$tree/tests/app" "$tree/bench"
printf '#include "app/MainWindow.h"\n' >"$tree/app/Worker.cpp"
printf 'PlvSync::Lock lock;\nstd::lock_guard<PlvSync::Lock> hold(lock);\nstd::atomic<int> count;\n' \
    >"$tree/tests/app/WorkerTest.cpp"
printf 'std::this_thread::sleep_for(std::chrono::milliseconds(1));\n' >"$tree/bench/Bench.cpp"
out=$(floors); status=$?
[ "$status" -eq 0 ] && [[ "$out" == *"sources checked: none uses the standard library's locks, waits or threads"* ]]
check "the program's own locks, guards over them and atomics pass" $? "status $status: $out"
while read -r file line text; do
    printf '%s\n' "$text" >"$tree/$file"
    out=$(floors); status=$?
    [ "$status" -eq 1 ] && [[ "$out" == *"$file:$line: uses "* ]] && [[ "$out" == *"1 use(s) of the standard"* ]]
    check "a standard lock, wait or thread in $file is named with its line" $? "status $status: $out"
    rm "$tree/$file"
done <<'CASES'
app/Worker.cpp 1 std::mutex lock;
tests/app/WorkerTest.cpp 1 std::condition_variable_any wake;
bench/Bench.cpp 1 auto done = std::async(std::launch::async, Run);
app/MainWindow.h 1 static std::once_flag once;
CASES
printf '#pragma once\n' >"$tree/app/MainWindow.h"
printf 'void Run() {\n    std::thread worker(Run);\n}\n' >"$tree/app/Worker.cpp"
out=$(floors); status=$?
[ "$status" -eq 1 ] && [[ "$out" == *"app/Worker.cpp:2: uses std::thread: "* ]]
check "the line named is the line of the use" $? "status $status: $out"
mkdir -p "$tree/build-x/app"
printf '# a build tree\n' >"$tree/build-x/CMakeCache.txt"
printf 'std::mutex generated;\n' >"$tree/build-x/app/Generated.cpp"
printf '#include "app/MainWindow.h"\n' >"$tree/app/Worker.cpp"
out=$(floors); status=$?
[ "$status" -eq 0 ]
check "a build tree's files are not the project's sources" $? "status $status: $out"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
