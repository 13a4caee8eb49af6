#!/usr/bin/python3
"""Reads the running program through the desktop's accessibility bus, as a screen reader does, and fails
on an unnamed button, an unnamed picture that carries information, or markup in the orders tree."""
import sys
import time

import pyatspi

NAME = sys.argv[1] if len(sys.argv) > 1 else "PellomarBrevantaLite"


def find_app(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name and NAME.lower() in app.name.lower().replace(" ", ""):
                # The main window with its orders tree drawn.
                for node in walk(app):
                    if node.getRoleName() in ("tree", "tree table") and node.name == "Customer orders":
                        if node.childCount > 3:
                            return app
        time.sleep(0.5)
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(min(count, 500)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def main():
    app = find_app(time.time() + 60)
    if app is None:
        print("the program's main window did not appear on the accessibility bus")
        return 1
    faults = []
    buttons = pictures = cells = 0
    for node in walk(app):
        role = node.getRoleName()
        try:
            showing = node.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            showing = False
        name = (node.name or "").strip()
        # Older AT-SPI names a push button "push button", newer ones "button".
        if role in ("push button", "button", "push button menu", "toggle button", "check box") and showing:
            buttons += 1
            if not name:
                faults.append("unnamed %s" % role)
        if node.name in ("Order summary", "Today", "User", "Order progress"):
            pictures += 1
            if not (node.description or "").strip():
                faults.append("no description on the picture %s" % node.name)
        if role in ("table cell", "tree item"):
            cells += 1
            if "<" in name:
                faults.append("markup in the tree: %r" % name)
    for picture in ("Order summary", "Today", "User", "Order progress"):
        if not any(n.name == picture for n in walk(app)):
            faults.append("no picture named %s" % picture)
    print("%d buttons, %d pictures, %d tree cells read" % (buttons, pictures, cells))
    for fault in faults:
        print(fault)
    return 1 if faults or buttons < 3 or cells < 3 else 0


sys.exit(main())
