#!/usr/bin/env python3
"""Checks that the product's folders stand on their floors: a file may include headers of its own folder
and of the folders below it, never of a folder above it (nor of one the plan does not list).

    floors-check.py SOURCE_DIR FOLDER...

The folders come bottom up, as the root CMakeLists.txt lists them. Prints every include that climbs,
naming the file, the header and both folders, and exits 1; prints the count of includes checked and
exits 0 when none climbs."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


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
    for fault in faults:
        print(fault)
    if faults:
        print(f'{len(faults)} include(s) climb or stand outside the floors')
        return 1
    print(f'{checked} includes checked over {len(folders)} folders: none climbs')
    return 0


if __name__ == '__main__':
    sys.exit(main())
