#!/usr/bin/env bash
# Times the readers (through extract_tool) against other unpackers on the same generated files, with peak memory.
#   extract_bench.sh TOOL [small]   -- "small" makes tiny inputs and one quick run, to keep the script working.
set -euo pipefail
tool=$(realpath "$1")
small=${2:-}
root=$(cd "$(dirname "$0")/../../../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
if [ -n "$small" ]; then zip_mb=1; cab_mb=1; iso_mb=2; runs="--runs 1"; else zip_mb=64; cab_mb=30; iso_mb=300; runs="--runs 3"; fi

python3 - "$zip_mb" "$cab_mb" "$iso_mb" <<'PY'
import os, random, sys
zip_mb, cab_mb, iso_mb = map(int, sys.argv[1:])
rng = random.Random(1)
words = [b"disc ", b"folder ", b"cabinet ", b"setup ", b"game\n"]
def data(n):
    chunk = b"".join(rng.choice(words) for _ in range(20000)) + os.urandom(50000)
    return (chunk * (n // len(chunk) + 1))[:n]
open("member.bin", "wb").write(data(zip_mb << 20))
os.makedirs("cab", exist_ok=True)
for i in range(3):
    open("cab/part%d.bin" % i, "wb").write(data((cab_mb << 20) // 3))
os.makedirs("tree/sub", exist_ok=True)
for i in range(6):
    open("tree/sub/file%d.bin" % i if i % 2 else "tree/file%d.bin" % i, "wb").write(data((iso_mb << 20) // 6))
PY
zip -q member.zip member.bin
gcab -c -z cab.cab cab/*.bin
genisoimage -quiet -o disc.iso tree
python3 "$root/runtime/src/host/installshield6/tests/make_setup.py" .

mem() { /usr/bin/time -f "%M KiB peak  $*" "$@" >/dev/null 2>>peaks.txt; }
rm -f peaks.txt
mem "$tool" zip member.zip member.bin out.bin
mem unzip -o -qq member.zip -d unz
mem "$tool" cab cab.cab cabout
mem cabextract -q -d cabx cab.cab
mem "$tool" iso disc.iso isoout
mem bsdtar -xf disc.iso -C "$(mkdir -p bsd && echo bsd)"
mem 7z x -y -o7z disc.iso
mem "$tool" is6 data1.hdr data1.cab is6out
mem unshield -d unsh x data1.cab
cat peaks.txt

bench() { local prepare=$1; shift; hyperfine -N $runs --prepare "sh -c '$prepare'" --export-markdown part.md "$@" && cat part.md >>results.md; }
rm -f results.md
bench 'rm -rf out.bin unz' "$tool zip member.zip member.bin out.bin" 'unzip -o -qq member.zip -d unz'
bench 'rm -rf cabout cabx' "$tool cab cab.cab cabout" 'cabextract -q -d cabx cab.cab'
bench 'rm -rf isoout bsd 7z; mkdir bsd' "$tool iso disc.iso isoout" 'bsdtar -xf disc.iso -C bsd' '7z x -y -o7z disc.iso'
bench 'rm -rf is6out unsh' "$tool is6 data1.hdr data1.cab is6out" 'unshield -d unsh x data1.cab'
cat results.md
