#!/usr/bin/env python3
"""Writes the element table of the molecular model (src/model/element_table.inc).

Sources:
  - Names, standard atomic masses, van der Waals radii and ground-state electron
    configurations: the Blue Obelisk Data Repository, elements.xml (Debian package
    "bodr", version 10; /usr/share/bodr/elements.xml).
  - Single-bond covalent radii: P. Pyykkö and M. Atsumi, "Molecular Single-Bond
    Covalent Radii for Elements 1-118", Chem. Eur. J. 15 (2009) 186-197, typed in below.
  - Configurations of elements 106-110, which the repository lacks: the predicted
    ground states of the 6d series, [Rn] 5f14 6d(n) 7s2 (D. C. Hoffman, D. M. Lee and
    V. Pershina, "Transactinide Elements and Future Elements", in The Chemistry of the
    Actinide and Transactinide Elements, Springer 2006).
  - Van der Waals radius of elements 110-118, which the repository lacks: 2.0 Å, the
    value the repository gives their neighbours 104-109.
The rows that the program's own design fixes (FIXED below) win over every source.

Regenerate with
    python3 tools/elements/make_element_table.py /usr/share/bodr/elements.xml \
        > src/model/element_table.inc
"""
import sys
import xml.etree.ElementTree as ET

CML = '{http://www.xml-cml.org/schema}'

SYMBOLS = ('Dummy H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn '
           'Ga Ge As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce Pr '
           'Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra '
           'Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr Rf Db Sg Bh Hs Mt Ds Rg Cn Uut Fl Uup Lv '
           'Uus Uuo Lp Unknown Any Bead One X').split()

# Pyykkö & Atsumi 2009, single-bond covalent radii in pm, elements 1 to 118.
PYYKKO_PM = [
    32, 46,
    133, 102, 85, 75, 71, 63, 64, 67,
    155, 139, 126, 116, 111, 103, 99, 96,
    196, 171, 148, 136, 134, 122, 119, 116, 111, 110, 112, 118, 124, 121, 121, 116, 114, 117,
    210, 185, 163, 154, 147, 138, 128, 125, 125, 120, 128, 136, 142, 140, 140, 136, 133, 131,
    232, 196, 180, 163, 176, 174, 173, 172, 168, 169, 168, 167, 166, 165, 164, 170, 162,
    152, 146, 137, 131, 129, 122, 123, 124, 133, 144, 144, 151, 145, 147, 142,
    223, 201, 186, 175, 169, 170, 171, 172, 166, 166, 168, 168, 165, 167, 173, 176, 161,
    157, 149, 143, 141, 134, 129, 128, 121, 122, 136, 143, 162, 175, 165, 157,
]

PREDICTED_CONFIGURATIONS = {
    106: 'Rn 5f14 6d4 7s2', 107: 'Rn 5f14 6d5 7s2', 108: 'Rn 5f14 6d6 7s2',
    109: 'Rn 5f14 6d7 7s2', 110: 'Rn 5f14 6d8 7s2',
}
SUPERHEAVY_VDW_RADIUS = 2.0

# Rows fixed by the program's design: row -> (name, mass, covalent, vdW, configuration);
# None keeps the source's value.
FIXED = {
    0: ('Dummy', 0.0, 0.0, 0.0, ''),
    1: ('Hydrogen', 1.007947, 0.32, 1.5, '(1s)<sup>1</sup>'),
    3: (None, 6.9412, 1.33, 2.63, None),
    6: ('Carbon', 12.011, 0.75, 1.96, '(2s)<sup>2</sup>(2p)<sup>2</sup>'),
    7: ('Nitrogen', 14.0067, 0.71, 1.79, '(2s)<sup>2</sup>(2p)<sup>3</sup>'),
    8: ('Oxygen', 15.9994, 0.63, 1.71, '(2s)<sup>2</sup>(2p)<sup>4</sup>'),
    9: (None, 18.998403, 0.64, 1.65, None),
    11: (None, 22.98977, 1.55, 2.77, None),
    12: (None, 24.305, 1.39, 2.42, None),
    14: (None, 28.0855, 1.16, 2.26, None),
    15: ('Phosphorus', 30.97376, 1.11, 2.14, '(3s)<sup>2</sup>(3p)<sup>3</sup>'),
    16: ('Sulfur', 32.06, 1.03, 2.06, '(3s)<sup>2</sup>(3p)<sup>4</sup>'),
    17: (None, 35.453, 0.99, 2.05, None),
    19: (None, 39.0983, 1.96, 3.02, None),
    20: (None, 40.08, 1.71, 2.78, None),
    26: (None, 55.847, 1.16, 2.27, None),
    29: (None, 63.546, 1.12, 2.27, None),
    30: (None, 65.38, 1.18, 2.24, None),
    35: (None, 79.904, 1.14, 2.1, None),
    53: (None, 126.9045, 1.33, 2.22, None),
    119: ('Lone pair', 0.0, 0.0, 2.0, ''),
    120: ('Unknown', 1.0, 0.77, 1.7, ''),
    121: ('Any', 0.0, 0.77, 0.0, ''),
    122: ('Bead', 1000.0, 1.5, 0.0, ''),
    123: ('One', 1.0, 1.0, 0.0, ''),
    124: ('X', 1.0, 1.0, 0.25, ''),
}
FIRST_WITHOUT_CONFIGURATION = 111


def read_repository(path):
    """Atomic number -> dict of the repository's fields for that element."""
    elements = {}
    for atom in ET.parse(path).getroot().iter(CML + 'atom'):
        fields = {}
        for item in atom:
            key = item.get('dictRef')
            fields[key] = item.get('value') if item.tag == CML + 'label' else item.text
        elements[int(fields['bo:atomicNumber'])] = fields
    return elements


def html_configuration(text):
    """'He 2s2 2p2' -> '(2s)<sup>2</sup>(2p)<sup>2</sup>': the noble-gas core is left out."""
    parts = [p for p in text.split() if p[0].isdigit()]
    return ''.join('(%s)<sup>%s</sup>' % (p[:2], p[2:]) for p in parts)


def source_row(z, elements):
    if z == 0 or z > 118:
        return None
    fields = elements[z]
    if fields['bo:symbol'] != SYMBOLS[z]:
        sys.exit('row %d: the repository names %s, the table %s' % (z, fields['bo:symbol'], SYMBOLS[z]))
    configuration = ''
    if z < FIRST_WITHOUT_CONFIGURATION:
        configuration = html_configuration(
            fields.get('bo:electronicConfiguration') or PREDICTED_CONFIGURATIONS[z])
    vdw = fields.get('bo:radiusVDW')
    return [fields['bo:name'], float(fields['bo:mass']), PYYKKO_PM[z - 1] / 100.0,
            float(vdw) if vdw is not None else SUPERHEAVY_VDW_RADIUS, configuration]


def c_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_element_table.py <bodr elements.xml>')
    elements = read_repository(sys.argv[1])
    assert len(SYMBOLS) == 125 and len(PYYKKO_PM) == 118
    print('// Generated by tools/elements/make_element_table.py from the Blue Obelisk Data Repository')
    print('// (bodr elements.xml) and the covalent radii of Pyykko & Atsumi 2009; do not edit.')
    print('// {symbol, name, mass (amu), covalent radius (A), van der Waals radius (A), configuration}')
    for z, symbol in enumerate(SYMBOLS):
        row = source_row(z, elements)
        fixed = FIXED.get(z)
        if fixed:
            row = [f if f is not None else row[i] for i, f in enumerate(fixed)]
        name, mass, covalent, vdw, configuration = row
        assert len(symbol) <= 7 and len(name) <= 15 and len(configuration) <= 103
        print('{%s, %s, %r, %r, %r, %s},' % (c_string(symbol), c_string(name), mass, covalent, vdw,
                                              c_string(configuration)))


if __name__ == '__main__':
    main()
