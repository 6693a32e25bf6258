#!/usr/bin/env python3
"""Checks the layer order of the sources: a file under src/<layer>/ includes only headers of its own
layer and of the layers before it; a test (*_test.cpp) may also include the test framework. Product
code stays apart from what tests share: only tests, test support (the test_support/ folders) and the
program (app) include a header of a test_support/ folder.

Usage: check_layers.py <src folder> <layer> ...   (the layers in order, as folders under src/)
       check_layers.py --self-test
Prints every include that points upward or from product code into test support, with file and
line, and exits 1 if there is one.
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.cpp', '.cu', '.inc')
TEST_FRAMEWORK = 'testing'
TEST_SUPPORT = 'test_support/'
PROGRAM = 'app/'


def may_use_test_support(path):
    """Tests, test support and the program, which runs the tests."""
    return path.endswith('_test.cpp') or '/' + TEST_SUPPORT in '/' + path or path.startswith(PROGRAM)


def layer_of(path, layers):
    """The index of the deepest layer whose folder holds path (relative to src), or None."""
    best = None
    for index, layer in enumerate(layers):
        if path.startswith(layer + '/') and (best is None or len(layer) > len(layers[best])):
            best = index
    return best


def upward_includes(src, layers):
    """(file, line number, included path) of every include of a later layer, and of every include of
    test support by product code."""
    found = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            own = layer_of(path, layers)
            if own is None and not path.startswith(PROGRAM):
                continue
            with open(os.path.join(src, path), encoding='utf-8') as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    if '/' + TEST_SUPPORT in '/' + included and not may_use_test_support(path):
                        found.append((path, number, included))
                        continue
                    if own is None:
                        continue
                    other = layer_of(included, layers)
                    if other is None or other <= own:
                        continue
                    if name.endswith('_test.cpp') and layers[other] == TEST_FRAMEWORK:
                        continue
                    found.append((path, number, included))
    return sorted(found)


def self_test():
    """An upward include is found, a downward one and a test's use of the framework are not."""
    files = {
        'core/text.h': '#include "model/atom.h"\n',
        'core/text_test.cpp': '#include "testing/test.h"\n#include "core/text.h"\n',
        'model/atom.h': '#include "core/text.h"\n#include <vector>\n',
        'model/water/walk.h': '#include "model/atom.h"\n',
        'model/atom.cpp': '#include "model/water/walk.h"\n',
        'model/test_support/fixture.h': '#include "model/atom.h"\n#include "testing/test.h"\n',
        'model/builder.cpp': '#include "model/test_support/fixture.h"\n',
        'model/builder_test.cpp': '#include "model/test_support/fixture.h"\n',
        'app/main.cpp': '#include "model/test_support/fixture.h"\n',
    }
    with tempfile.TemporaryDirectory() as src:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
            with open(os.path.join(src, path), 'w', encoding='utf-8') as out:
                out.write(text)
        found = upward_includes(src, ['core', 'testing', 'model', 'model/water'])
    expected = [('core/text.h', 1, 'model/atom.h'), ('model/atom.cpp', 1, 'model/water/walk.h'),
                ('model/builder.cpp', 1, 'model/test_support/fixture.h')]
    if found != expected:
        print(f'check_layers self-test: found {found}, expected {expected}')
        return 1
    print('check_layers self-test passed')
    return 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) < 3:
        print(__doc__)
        return 2
    src, layers = argv[1], argv[2:]
    found = upward_includes(src, layers)
    for path, number, included in found:
        what = 'test support' if '/' + TEST_SUPPORT in '/' + included else 'a later layer'
        print(f'src/{path}:{number}: includes "{included}" of {what}')
    if found:
        print(f'{len(found)} includes against the layer order {" ".join(layers)} or into test support')
        return 1
    print(f'layer order kept: {" ".join(layers)}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
