#!/usr/bin/env python3
"""Fails on an include that runs up the layers.

Each folder is a layer and may include only from itself and the folders below it, as the
libraries link: data <- app/core <- common/xls, common/look <- common/print, common/inputs <-
common/grid <- common (the frames) <- the window folders <- app (the shell). A header of the
session core is included with its folder ("core/DBModule.h"). Tests and the bench may include
anything. Prints each wrong include with its file and line; exit status 1 when there is one.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WINDOWS = ["projects", "receipts", "payments", "categories"]
BELOW = {
    "data": [],
    "app/core": ["data"],
    "common/xls": [],
    "common/look": ["data"],
    "common/print": ["common/look", "common/xls", "data"],
    "common/inputs": ["common/look", "data"],
    "common/grid": ["common/print", "common/look", "common/xls", "data"],
    "common": ["common/grid", "common/inputs", "common/print", "common/look", "common/xls", "app/core", "data"],
}
for w in WINDOWS:
    BELOW[w] = ["common"] + BELOW["common"]
BELOW["app"] = WINDOWS + BELOW[WINDOWS[0]]
LAYERS = sorted(BELOW, key=len, reverse=True)  # the deepest folder first


def layer_of(path):
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def main():
    headers = {}  # file name -> its folder's path inside the repository
    sources = []
    for folder in BELOW:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            path = f"{folder}/{name}"
            if name.endswith((".h", ".cpp")):
                sources.append(path)
                if name.endswith(".h"):
                    headers.setdefault(name, set()).add(path)
    include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
    faults = []
    for src in sources:
        layer = layer_of(src)
        allowed = {layer, *BELOW[layer]}
        with open(os.path.join(ROOT, src), encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = include.match(line)
                if not m:
                    continue
                name = m.group(1)
                if name.endswith(".moc"):
                    continue
                if "/" in name:
                    target = "app/" + name if name.startswith("core/") else name
                    found = {target} if os.path.exists(os.path.join(ROOT, target)) else set()
                else:
                    found = headers.get(name, set())
                    if any(layer_of(h) == "app/core" for h in found) and layer != "app/core":
                        faults.append(f"{src}:{number}: include the session core with its folder: \"core/{name}\"")
                        continue
                for target in found:
                    if layer_of(target) not in allowed:
                        faults.append(f"{src}:{number}: {layer_of(src)} includes {target} from {layer_of(target)}, "
                                      "a layer above it")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
