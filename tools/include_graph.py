#!/usr/bin/python3
"""Prints the folder-to-folder include graph of src/ and checks the layering.

    tools/include_graph.py [SRC_DIR]

Each line names a folder and the folders it includes from, with the number of include lines. The check
fails (exit 1, one line per fault on standard error) on an include of app/ from outside app/, on an
include from core/ of any other folder, and on a circle between folders.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"')


def folder_of(path):
    parts = path.split(os.sep)
    return parts[0] if len(parts) > 1 else "."


def read_graph(src):
    # edges[a][b]: the files of a that include a header of b
    edges = {}
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            source = folder_of(rel)
            edges.setdefault(source, {})
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and m.group(1) != source and os.path.isdir(os.path.join(src, m.group(1))):
                        edges[source].setdefault(m.group(1), []).append(rel)
    return edges


def find_circle(edges):
    """A list of folders that include each other in a circle, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for target in sorted(edges.get(node, {})):
            if state.get(target) == "open":
                return stack[stack.index(target):] + [target]
            if target not in state:
                found = visit(target)
                if found:
                    return found
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    edges = read_graph(src)
    for source in sorted(edges):
        targets = edges[source]
        listed = " ".join("%s(%d)" % (t, len(targets[t])) for t in sorted(targets))
        print("%-9s -> %s" % (source, listed or "-"))

    faults = []
    for source in sorted(edges):
        for target, files in sorted(edges[source].items()):
            if target == "app" and source != "app":
                faults.append("%s includes app/: %s" % (source, " ".join(sorted(set(files)))))
            elif source == "core":
                faults.append("core includes %s/: %s" % (target, " ".join(sorted(set(files)))))
    circle = find_circle(edges)
    if circle:
        faults.append("circle: " + " -> ".join(circle))
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
