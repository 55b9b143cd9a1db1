#!/usr/bin/env python3
"""Checks that the product's folders stand on their floors: a file may include headers of its own folder
and of the folders below it, never of a folder above it (nor of one the plan does not list). Also checks
that no source of the project, its tests, benches and tools included, uses the standard library's locks,
waits or threads: in this build they sit on mingw's pthread layer, whose conditions can deadlock, and
every lock, wait and thread goes through base/Sync.h instead.

    floors-check.py SOURCE_DIR FOLDER...

The folders come bottom up, as the root CMakeLists.txt lists them. Prints every include that climbs,
naming the file, the header and both folders, and every use of a standard lock, wait or thread with its
file and line, and exits 1; prints the counts checked and exits 0 when there is none."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
STANDARD_SYNC = re.compile(
    r'std::(mutex|recursive_mutex|timed_mutex|recursive_timed_mutex|shared_mutex|shared_timed_mutex|'
    r'condition_variable|condition_variable_any|thread|jthread|async|future|shared_future|promise|'
    r'packaged_task|counting_semaphore|binary_semaphore|latch|barrier|call_once|once_flag)\b')
SOURCE_ENDINGS = ('.cpp', '.h', '.hpp', '.cc', '.c', '.inl')


def standard_sync_uses(root):
    """Every line of the project's sources that names a standard lock, wait or thread. Build trees
    (a folder with a CMakeCache.txt) and hidden folders are not the project's sources."""
    found, files = [], 0
    for folder, subfolders, names in os.walk(root):
        subfolders[:] = sorted(name for name in subfolders if not name.startswith('.') and
                               not os.path.isfile(os.path.join(folder, name, 'CMakeCache.txt')))
        for name in sorted(names):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            files += 1
            full = os.path.join(folder, name)
            with open(full, encoding='utf-8', errors='replace') as source:
                for number, line in enumerate(source, 1):
                    for match in STANDARD_SYNC.finditer(line):
                        found.append(f'{os.path.relpath(full, root)}:{number}: uses {match.group(0)}: locks, waits '
                                     f'and threads are Windows\' own, through base/Sync.h')
    return found, files


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root, folders = sys.argv[1], sys.argv[2:]
    floor = {folder: index for index, folder in enumerate(folders)}
    faults, checked = [], 0
    for folder in folders:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            faults.append(f'{folder}/: listed as a floor but missing')
            continue
        for name in sorted(os.listdir(path)):
            full = os.path.join(path, name)
            if os.path.isdir(full):
                if f'{folder}/{name}' not in floor:
                    faults.append(f'{folder}/{name}/: a folder that no floor lists')
                continue
            if not name.endswith(('.cpp', '.h')):
                continue
            with open(full, encoding='utf-8', errors='replace') as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    target = os.path.dirname(header)
                    if not target or not os.path.isfile(os.path.join(root, header)):
                        continue  # not a header of the source tree (a system or test header)
                    checked += 1
                    where = f'{folder}/{name}:{number}: includes "{header}"'
                    if target not in floor:
                        faults.append(f'{where}: folder {target}/ is on no floor')
                    elif floor[target] > floor[folder]:
                        faults.append(f'{where}: folder {folder}/ (floor {floor[folder]}) reaches up to folder '
                                      f'{target}/ (floor {floor[target]})')
    uses, files = standard_sync_uses(root)
    for fault in faults + uses:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) climb or stand outside the floors')
    if uses:
        print(f'{len(uses)} use(s) of the standard library\'s locks, waits or threads')
    if faults or uses:
        return 1
    print(f'{checked} includes checked over {len(folders)} folders: none climbs')
    print(f'{files} sources checked: none uses the standard library\'s locks, waits or threads')
    return 0


if __name__ == '__main__':
    sys.exit(main())
