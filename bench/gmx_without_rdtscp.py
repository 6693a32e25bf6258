#!/usr/bin/python3
"""Writes a copy of Debian's GROMACS library that runs on processors without the rdtscp instruction.

Debian's gmx is built to read its cycle counters with rdtscp and stops at start where the processor
(or a virtual machine) lacks it. The copy reads them with rdtsc (each rdtscp becomes rdtsc and a
no-op; the counters only time GROMACS's own phases) and takes the path of a processor whose features
are unknown instead of stopping. The force kernels are untouched.

Usage: gmx_without_rdtscp.py <output folder>
then: LD_LIBRARY_PATH=<output folder> gmx mdrun ...   (gromacs_water_bench passes it on to gmx)
"""
import os
import re
import shutil
import subprocess
import sys

LIBRARY = '/usr/lib/x86_64-linux-gnu/libgromacs.so.7'
MESSAGE = b'However, this is not supported by the current hardware'


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    target = os.path.join(folder, os.path.basename(LIBRARY))
    shutil.copyfile(os.path.realpath(LIBRARY), target)
    data = bytearray(open(target, 'rb').read())
    # Shared libraries of Debian map their text at the file offsets.
    listing = subprocess.run(['objdump', '-d', '-j', '.text', '--no-show-raw-insn', LIBRARY],
                             capture_output=True, text=True, check=True).stdout
    counters = [int(a, 16) for a in re.findall(r'^\s*([0-9a-f]+):\s+rdtscp', listing, re.M)]
    for address in counters:
        assert data[address:address + 3] == b'\x0f\x01\xf9'
        data[address:address + 3] = b'\x0f\x31\x90'
    message = data.find(MESSAGE)
    start = data.rfind(b'The %s executable', 0, message)
    lines = listing.splitlines()
    stop = None
    for k, line in enumerate(lines):
        if re.search(r'#\s*%x\b' % start, line):
            for following in lines[k:k + 4]:
                if 'gmx_fatal' in following:
                    stop = int(following.split(':')[0], 16)
            break
    if stop is None or data[stop] != 0xe8:
        sys.exit('gmx_without_rdtscp.py: the stop for processors without rdtscp was not found')
    data[stop:stop + 5] = b'\x0f\x1f\x44\x00\x00'
    open(target, 'wb').write(data)
    print(f'{len(counters)} rdtscp replaced; run gmx with LD_LIBRARY_PATH={folder}')


if __name__ == '__main__':
    main()
