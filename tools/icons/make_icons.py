#!/usr/bin/env python3
"""Draws the program's icons, splash and about pictures as SVG (tools/icons/svg/, kept in the
repository) and renders them to PNG in data/Icon/ and data/Images/ with rsvg-convert
(Debian package librsvg2-bin).

    tools/icons/make_icons.py [repository root]

Every picture is our own drawing, made of the few shapes below, in the program's colours.
"""
import os
import subprocess
import sys

TEAL = "#316663"
DARK = "#1f3f3d"
AMBER = "#d79b3d"
BROWN = "#ac7620"
PAPER = "#f8f8f2"
GREY = "#8a8f88"
RED = "#c0392b"
GREEN = "#3a8f4a"
BLUE = "#3f6fb5"
ATOM = {"C": "#606060", "O": "#d03a2f", "N": "#3a5fcd", "H": "#e8e8e8", "S": "#d8b13a", "X": TEAL}


def svg(size, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 32 32"><defs>{defs}{gradients()}</defs>{body}</svg>\n')


def gradients():
    out = []
    for name, colour in ATOM.items():
        out.append(f'<radialGradient id="atom{name}" cx="0.35" cy="0.3" r="0.75">'
                   f'<stop offset="0" stop-color="#ffffff"/><stop offset="0.35" stop-color="{colour}"/>'
                   f'<stop offset="1" stop-color="{DARK}"/></radialGradient>')
    return "".join(out)


def atom(x, y, r, kind="C"):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="url(#atom{kind})" stroke="{DARK}" stroke-width="0.6"/>'


def bond(x1, y1, x2, y2, width=2.2, colour=GREY):
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{colour}" stroke-width="{width}" '
            f'stroke-linecap="round"/>')


def line(x1, y1, x2, y2, colour=DARK, width=1.6, dash=""):
    extra = f' stroke-dasharray="{dash}"' if dash else ""
    return (f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{colour}" stroke-width="{width}" '
            f'stroke-linecap="round"{extra}/>')


def path(d, fill="none", stroke=DARK, width=1.6):
    return (f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{width}" stroke-linejoin="round" '
            f'stroke-linecap="round"/>')


def rect(x, y, w, h, fill=PAPER, stroke=DARK, rx=1.5, width=1.2):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" stroke="{stroke}" stroke-width="{width}"/>'


def text(x, y, words, size=9, colour=DARK, weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans" font-size="{size}" font-weight="{weight}" '
            f'fill="{colour}" text-anchor="middle">{words}</text>')


def molecule():
    return (bond(9, 20, 16, 12) + bond(16, 12, 24, 19) + bond(16, 12, 16, 5) + atom(9, 20, 4.2, "O") +
            atom(24, 19, 4.2, "N") + atom(16, 12, 5, "C") + atom(16, 5, 3, "H"))


def document(body=""):
    return path("M7 3 H20 L26 9 V29 H7 Z", fill=PAPER) + path("M20 3 V9 H26", width=1.2) + body


def arrow(x1, y1, x2, y2, colour=TEAL):
    return (line(x1, y1, x2, y2, colour, 2.4) +
            path(f"M{x2 - 4} {y2 - 4} L{x2} {y2} L{x2 + 4} {y2 - 4}" if y2 > y1 else
                 f"M{x2 - 4} {y2 + 4} L{x2} {y2} L{x2 + 4} {y2 + 4}", stroke=colour, width=2.4))


def play(colour=TEAL):
    return path("M10 7 L25 16 L10 25 Z", fill=colour, stroke=DARK, width=1)


ICONS_32 = {
    "open": path("M3 9 H12 L14 12 H29 V27 H3 Z", fill=AMBER) + path("M3 27 L8 15 H31 L27 27 Z", fill="#f0c070"),
    "new": document(atom(16, 19, 5, "X")),
    "save": rect(4, 4, 24, 24, fill=BLUE) + rect(9, 4, 14, 9, fill=PAPER) + rect(8, 18, 16, 10, fill=PAPER),
    "save_all": rect(8, 2, 21, 21, fill="#6d8fc8") + rect(3, 8, 21, 21, fill=BLUE) + rect(7, 8, 12, 7, fill=PAPER),
    "MonteCarlo": rect(4, 8, 16, 16, fill=PAPER, rx=3) + '<circle cx="8.5" cy="12.5" r="1.6" fill="#1f3f3d"/>' +
    '<circle cx="15.5" cy="19.5" r="1.6" fill="#1f3f3d"/>' + rect(16, 4, 13, 13, fill=AMBER, rx=3) +
    '<circle cx="22.5" cy="10.5" r="1.6" fill="#1f3f3d"/>',
    "GAMESS": '<ellipse cx="16" cy="16" rx="13" ry="5" fill="none" stroke="#316663" stroke-width="1.6"/>' +
    '<ellipse cx="16" cy="16" rx="13" ry="5" fill="none" stroke="#ac7620" stroke-width="1.6" transform="rotate(60 16 16)"/>' +
    '<ellipse cx="16" cy="16" rx="13" ry="5" fill="none" stroke="#3f6fb5" stroke-width="1.6" transform="rotate(120 16 16)"/>' +
    atom(16, 16, 4, "O"),
    "replica": rect(3, 4, 12, 24, fill="#e4d2b0", rx=2) + rect(17, 4, 12, 24, fill="#b9d3cf", rx=2) +
    path("M7 12 C10 8 20 8 24 12", stroke=BROWN, width=2) + path("M25 20 C22 24 12 24 8 20", stroke=TEAL, width=2),
    "protocol": document(line(11, 13, 22, 13) + line(11, 17, 22, 17) + line(11, 21, 19, 21) + line(11, 25, 21, 25)),
    "sequence": bond(4, 22, 10, 12) + bond(10, 12, 16, 22) + bond(16, 22, 22, 12) + bond(22, 12, 28, 22) +
    atom(4, 22, 3.2, "N") + atom(10, 12, 3.2, "C") + atom(16, 22, 3.2, "N") + atom(22, 12, 3.2, "C") +
    atom(28, 22, 3.2, "N"),
    "crystal": path("M6 11 L16 6 L26 11 L26 23 L16 28 L6 23 Z", fill="#d6e7e4") + path("M6 11 L16 16 L26 11") +
    path("M16 16 V28") + atom(16, 16, 2.6, "X") + atom(6, 11, 2.6, "X") + atom(26, 11, 2.6, "X") +
    atom(16, 28, 2.6, "X") + atom(6, 23, 2.6, "X") + atom(26, 23, 2.6, "X") + atom(16, 6, 2.6, "X"),
    "dynamics": path("M3 24 C9 24 9 8 16 8 C23 8 23 24 29 24", stroke=AMBER, width=2.2, ) + atom(16, 8, 5, "C") +
    path("M7 15 L3 15 M8 11 L4 11", stroke=GREY, width=1.6),
    "free_drawing": bond(6, 25, 14, 17) + atom(6, 25, 4, "C") + path("M14 23 L26 6 L29 9 L17 26 L13 27 Z",
                                                                      fill=AMBER),
    "monitor": rect(3, 5, 26, 20, fill=PAPER) + path("M6 20 L11 14 L15 17 L20 9 L26 12", stroke=RED, width=2) +
    line(12, 29, 20, 29),
    "GPU": rect(5, 5, 22, 22, fill="#4c5a57", rx=2) + rect(10, 10, 12, 12, fill=GREEN, rx=1) + "".join(
        line(x, 1.5, x, 5, width=1.4) + line(x, 27, x, 30.5, width=1.4) + line(1.5, x, 5, x, width=1.4) +
        line(27, x, 30.5, x, width=1.4) for x in (10, 16, 22)),
    "optimize": path("M3 6 C8 28 24 28 29 6", stroke=TEAL, width=2) + atom(16, 22, 3.4, "C") +
    arrow(9, 8, 13, 17, BROWN),
    "clash": atom(11, 16, 7, "C") + atom(21, 16, 7, "O") + path("M16 6 L18 11 L14 13 L17 18", stroke=AMBER,
                                                                 width=2),
    "geometry": bond(6, 24, 16, 8) + bond(16, 8, 27, 24) + atom(6, 24, 3.6, "C") + atom(16, 8, 3.6, "C") +
    atom(27, 24, 3.6, "C") + path("M12 14 A7 7 0 0 0 20 14", stroke=BROWN, width=1.6),
    "out": atom(10, 20, 5, "C") + atom(22, 10, 5, "O") + line(20, 22, 28, 30, RED, 2.6) + line(28, 22, 20, 30, RED,
                                                                                              2.6),
    "delete_bonds": bond(5, 16, 27, 16) + atom(5, 16, 4, "C") + atom(27, 16, 4, "C") +
    line(11, 9, 21, 23, RED, 2.6) + line(21, 9, 11, 23, RED, 2.6),
    "bond_selected_hydrogens": bond(8, 16, 24, 16, colour=AMBER) + atom(8, 16, 6, "C") + atom(24, 16, 6, "C") +
    atom(8, 6, 3, "H") + atom(24, 6, 3, "H"),
    "show": path("M2 16 C8 6 24 6 30 16 C24 26 8 26 2 16 Z", fill=PAPER) + atom(16, 16, 5, "X"),
    "hide": path("M2 16 C8 6 24 6 30 16 C24 26 8 26 2 16 Z", fill=PAPER) + atom(16, 16, 5, "X") +
    line(5, 27, 27, 5, RED, 2.4),
    "freeze": "".join(line(16, 16, 16 + 13 * c, 16 + 13 * s, BLUE, 2) for c, s in
                      ((1, 0), (-1, 0), (0, 1), (0, -1), (0.7, 0.7), (-0.7, -0.7), (0.7, -0.7), (-0.7, 0.7))) +
    atom(16, 16, 4, "X"),
    "wireframe": path("M5 22 L12 10 L20 18 L27 8", stroke=TEAL, width=1.4) + path("M12 10 L10 4 M20 18 L22 27",
                                                                                   stroke=RED, width=1.4),
    "wireframe_CPK": '<circle cx="12" cy="12" r="8" fill="none" stroke="#606060" stroke-width="1" stroke-dasharray="2 1.5"/>'
    '<circle cx="21" cy="20" r="8" fill="none" stroke="#d03a2f" stroke-width="1" stroke-dasharray="2 1.5"/>' +
    line(12, 12, 21, 20, TEAL, 1.4),
    "ball_and_stick": molecule(),
    "stick": bond(8, 22, 16, 12, 4, "#606060") + bond(16, 12, 25, 20, 4, "#3a5fcd") + bond(16, 12, 16, 4, 4, "#d0d0d0"),
    "CPK": atom(12, 18, 8, "O") + atom(21, 13, 9, "C") + atom(22, 23, 5, "H"),
    "flush_camera": rect(4, 10, 18, 14, fill="#4c5a57", rx=2) + path("M22 14 L29 10 V24 L22 20 Z", fill="#4c5a57") +
    text(13, 21, "Z", 9, PAPER),
}

# The Info page's buttons and the player.
ICONS_32.update({
    "info64": '<circle cx="16" cy="16" r="13" fill="#316663" stroke="#1f3f3d" stroke-width="1"/>' +
    text(16, 23, "i", 18, PAPER),
    "energy": path("M18 2 L7 18 H15 L12 30 L25 12 H17 Z", fill=AMBER, stroke=BROWN, width=1.2),
    "intermolecular": atom(8, 16, 5.5, "C") + atom(24, 16, 5.5, "O") + path("M13 16 H19", stroke=AMBER, width=2) +
    path("M14 11 L17 8 L15 7 L19 4", stroke=AMBER, width=1.4) + path("M14 21 L17 24 L15 25 L19 28", stroke=AMBER,
                                                                    width=1.4),
})

PLAYER = {
    "Stop": rect(8, 8, 16, 16, fill=RED, stroke=DARK, rx=2),
    "Back": path("M24 7 L12 16 L24 25 Z", fill=TEAL, stroke=DARK, width=1) + rect(7, 7, 4, 18, fill=TEAL, rx=1),
    "Tune": path("M5 10 H27 M5 22 H27", stroke=DARK) + '<circle cx="12" cy="10" r="3.5" fill="#d79b3d" stroke="#1f3f3d"/>'
    '<circle cx="21" cy="22" r="3.5" fill="#d79b3d" stroke="#1f3f3d"/>',
    "Run": play(GREEN),
    "Start": path("M6 7 L6 25") + path("M10 7 L25 16 L10 25 Z", fill=TEAL, stroke=DARK, width=1),
    "Forward": path("M8 7 L20 16 L8 25 Z", fill=TEAL, stroke=DARK, width=1) + rect(21, 7, 4, 18, fill=TEAL, rx=1),
    "Pause": rect(8, 7, 6, 18, fill=TEAL, rx=1) + rect(18, 7, 6, 18, fill=TEAL, rx=1),
}

OTHERS = {
    "none-16": "",
    "!": '<circle cx="16" cy="16" r="14" fill="#d79b3d" stroke="#ac7620" stroke-width="1.5"/>' +
    text(16, 25, "!", 24, PAPER),
    # The monitor panel's Plot and Select buttons.
    "plot-24": path("M5 4 V27 H29", width=2) + path("M7 22 L12 13 L17 18 L22 8 L27 12", stroke=RED, width=2.2),
    "new_selection": rect(3, 3, 26, 26, fill="none", stroke=TEAL, rx=2, width=1.8) +
    bond(11, 20, 21, 12) + atom(11, 20, 4.5, "C") + atom(21, 12, 4.5, "O"),
    "icon": '<circle cx="16" cy="16" r="15" fill="#316663"/>' +
    path("M3 20 C8 14 12 14 16 20 C20 26 24 26 29 20", stroke="#b9d3cf", width=2.4) +
    bond(11, 12, 21, 9, 2.4, PAPER) + atom(11, 12, 4.2, "O") + atom(21, 9, 3.2, "H"),
}


def shift(direction):
    """A filled arrow through the middle: up, down, left or right."""
    points = {"up": "M16 4 L26 15 H20 V28 H12 V15 H6 Z", "down": "M16 28 L26 17 H20 V4 H12 V17 H6 Z",
              "left": "M4 16 L15 6 V12 H28 V20 H15 V26 Z", "right": "M28 16 L17 6 V12 H4 V20 H17 V26 Z"}
    return path(points[direction], fill=TEAL, stroke=DARK, width=1)


def turn(axis, clockwise):
    """A three-quarter circle with an arrow head, about the axis named in the middle."""
    arc = "M16 5 A11 11 0 1 1 5 16" if clockwise else "M16 5 A11 11 0 1 0 27 16"
    head = "M1 12 L5 17 L10 13" if clockwise else "M31 12 L27 17 L22 13"
    return path(arc, stroke=TEAL, width=2.6) + path(head, stroke=TEAL, width=2.6) + text(16, 20, axis, 10)


# The move panel's steps: shifts along the axes, into the screen, and turns about X, Y and Z.
ICONS_32.update({direction: shift(direction) for direction in ("up", "down", "left", "right")})
ICONS_32["in"] = (atom(16, 16, 7, "X") + line(10, 10, 22, 22, PAPER, 2.2) + line(22, 10, 10, 22, PAPER, 2.2))
ICONS_32.update({f"{sense}_{axis}": turn(axis, sense == "right") for axis in "XYZ" for sense in ("left", "right")})


def splash(width, height, title=True):
    """The picture of the empty model area and of the about box: waves under a water molecule."""
    scale = min(width, height) / 32
    body = (f'<g transform="translate({width / 2 - 16 * scale} {height / 2 - 16 * scale}) scale({scale})">'
            + OTHERS["icon"] + "</g>")
    caption = (f'<text x="{width / 2}" y="{height / 2 + 19 * scale}" font-family="DejaVu Sans" '
               f'font-size="{4 * scale}" font-weight="bold" fill="{TEAL}" text-anchor="middle">Tidewell</text>'
               if title else "")
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height + (8 * scale if title else 0)}">'
            f'<defs>{gradients()}</defs>{body}{caption}</svg>\n')


def render(svg_file, png_file, size=None):
    os.makedirs(os.path.dirname(png_file), exist_ok=True)
    command = ["rsvg-convert", "-o", png_file, svg_file]
    if size:
        command[1:1] = ["-w", str(size), "-h", str(size)]
    subprocess.run(command, check=True)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    sources = os.path.join(root, "tools", "icons", "svg")
    icons = os.path.join(root, "data", "Icon")
    images = os.path.join(root, "data", "Images")
    os.makedirs(sources, exist_ok=True)

    def emit(name, content):
        path_ = os.path.join(sources, name + ".svg")
        with open(path_, "w") as out:
            out.write(content)
        return path_

    for name, body in ICONS_32.items():
        render(emit(name, svg(32, body)), os.path.join(icons, "32", name + ".png"), 32)
    for name, body in PLAYER.items():
        source = emit("Player_" + name, svg(16, body))
        render(source, os.path.join(icons, "Player", name + ".png"), 28 if name == "Run" else 16)
        if name != "Run":
            render(source, os.path.join(icons, "Player", name + "-12.png"), 12)
    render(emit("none-16", svg(16, "")), os.path.join(icons, "none-16.png"), 16)
    render(emit("!", svg(16, OTHERS["!"])), os.path.join(icons, "!.png"), 16)
    render(emit("plot-24", svg(24, OTHERS["plot-24"])), os.path.join(icons, "plot-24.png"), 24)
    render(emit("new_selection", svg(24, OTHERS["new_selection"])), os.path.join(icons, "new_selection.png"), 24)
    icon = emit("icon", svg(32, OTHERS["icon"]))
    for size in (16, 24, 32):
        render(icon, os.path.join(icons, f"icon-{size}.png"), size)
    render(emit("splash", splash(240, 240)), os.path.join(images, "Tidewell.png"))
    render(emit("about", splash(220, 220)), os.path.join(images, "About.png"))


if __name__ == "__main__":
    main()
