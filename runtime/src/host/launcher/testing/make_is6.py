# Writes an InstallShield 6 setup: data1.hdr and one cabinet per volume (data<k>.cab).
#   make_is6.py OUT NAME=FILE@VOLUME ...
# Entries keep the command line's order; every other entry is stored packed (zlib chunks).
import os, struct, sys, zlib

out = sys.argv[1]
files = []
for entry in sys.argv[2:]:
    name, rest = entry.split("=", 1)
    path, volume = rest.rsplit("@", 1)
    files.append((name, open(path, "rb").read(), int(volume)))

def chunks(data):
    packed = b""
    for i in range(0, len(data), 32768):
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        part = c.compress(data[i:i + 32768]) + c.flush()
        packed += struct.pack("<H", len(part)) + part
    return packed

volumes = {}
entries = []
for index, (name, data, volume) in enumerate(files):
    cab = volumes.setdefault(volume, bytearray(b"ISc(" + struct.pack("<IIII", 0x01006000, 0, 0, 0) + bytes(64)))
    packed = index % 2 == 1
    stored = chunks(data) if packed else data
    entries.append((len(cab), len(stored), packed))
    cab += stored

dirs = ["DATA"]
C, F = 0x200, 0x300
N, D = len(files), len(dirs)
table = bytearray(4 * (D + N))
names = bytearray()
def add_name(s):
    global names
    off = len(table) + len(names)
    names += s.encode("latin-1") + b"\0"
    return off
struct.pack_into("<%dI" % D, table, 0, *[add_name(d) for d in dirs])
name_offsets = [add_name(f[0]) for f in files]
G = len(table) + len(names)
G += (-G) % 4
body = bytearray(table + names)
body += bytes(G - len(body))
for (name, data, volume), (offset, stored, packed), name_off in zip(files, entries, name_offsets):
    e = bytearray(87)
    struct.pack_into("<HQQQ", e, 0, 0x0004 if packed else 0, len(data), stored, offset)
    struct.pack_into("<IH", e, 58, name_off, 0)
    struct.pack_into("<H", e, 85, volume)
    body += e
hdr = bytearray(C)
desc = bytearray(F)
struct.pack_into("<I", desc, 0x0C, F)
struct.pack_into("<II", desc, 0x14, len(body), len(body))
struct.pack_into("<I", desc, 0x1C, D)
struct.pack_into("<II", desc, 0x28, N, G)
hdr += desc + body
hdr[0:20] = b"ISc(" + struct.pack("<IIII", 0x01006000, 0, C, len(hdr) - C)
os.makedirs(out, exist_ok=True)
open(os.path.join(out, "data1.hdr"), "wb").write(hdr)
for volume, cab in volumes.items():
    if volume > 0:
        open(os.path.join(out, "data%d.cab" % volume), "wb").write(cab)
