# Writes a small InstallShield 6 setup (data1.hdr, data1.cab) and the files it holds (expected/).
# Layout: common header, cabinet descriptor at C, file table at C + F (D + N words), names,
# file entries of 87 bytes at C + F + G, one file group, and a version-6 volume header in the cabinet.
import hashlib, os, random, struct, sys, zlib

out = sys.argv[1]
rng = random.Random(6)
os.makedirs(os.path.join(out, "expected"), exist_ok=True)
text = b"".join(rng.choice([b"setup ", b"volume ", b"file ", b"chunk\n"]) for _ in range(9000))
files = [  # name, directory index, data, compressed
    ("big.dat", 0, text[:40000] + bytes(rng.randrange(256) for _ in range(30000)), True),
    ("readme.txt", 1, b"stored, not packed\n" * 50, False),
    ("small.txt", 1, text[:5000], True),
]
dirs = ["DATA", "TEXT"]

def chunks(data, zdict_previous=False):
    outb, prev = b"", None
    for i in range(0, len(data), 32768):
        part = data[i:i + 32768]
        c = zlib.compressobj(9, zlib.DEFLATED, -15, **({"zdict": prev} if zdict_previous and prev else {}))
        packed = c.compress(part) + c.flush()
        outb += struct.pack("<H", len(packed)) + packed
        prev = part
    return outb

cab = bytearray(b"ISc(" + struct.pack("<IIII", 0x01006000, 0, 0, 0))
cab += bytes(64)
entries = []
for name, d, data, packed in files:
    stored = chunks(data) if packed else data
    entries.append((len(cab), len(stored)))
    cab += stored
struct.pack_into("<IIIII", cab, 20, 84, 0, 0, len(files) - 1, 84)  # data offset, -, first/last file, first offset

C, F = 0x200, 0x300  # F leaves room for the 71 group and 71 component offsets at C + 0x3E
N, D = len(files), len(dirs)
table = bytearray(4 * (D + N))
names = bytearray()
def add_name(s):
    global names
    off = len(table) + len(names)
    names += s.encode("latin-1") + b"\0"
    return off
dir_offsets = [add_name(d) for d in dirs]
struct.pack_into("<%dI" % D, table, 0, *dir_offsets)
file_name_offsets = [add_name(f[0]) for f in files]
G = len(table) + len(names)
G += (-G) % 4
body = bytearray(table + names)
body += bytes(G - len(body))
for (name, d, data, packed), (offset, stored), name_off in zip(files, entries, file_name_offsets):
    e = bytearray(87)
    struct.pack_into("<HQQQ", e, 0, 0x0004 if packed else 0, len(data), stored if packed else len(data), offset)
    e[26:42] = hashlib.md5(data).digest()
    struct.pack_into("<IH", e, 58, name_off, d)
    struct.pack_into("<H", e, 85, 1)
    body += e
file_table_size = len(body)

hdr = bytearray(C)
desc = bytearray(F)
struct.pack_into("<I", desc, 0x0C, F)
struct.pack_into("<II", desc, 0x14, file_table_size, file_table_size)
struct.pack_into("<I", desc, 0x1C, D)
struct.pack_into("<II", desc, 0x28, N, G)
hdr += desc + body
# One file group: an offset-list node, its descriptor and its name, all offsets from C.
group_node = len(hdr) - C
hdr += bytes(12)
group_desc = len(hdr) - C
hdr += bytes(0x40)
group_name = len(hdr) - C
hdr += b"Program\0"
struct.pack_into("<III", hdr, C + group_node, group_name, group_desc, 0)
struct.pack_into("<I", hdr, C + group_desc, group_name)
struct.pack_into("<II", hdr, C + group_desc + 0x16, 0, N - 1)
struct.pack_into("<I", hdr, C + 0x3E, group_node)
hdr[0:20] = b"ISc(" + struct.pack("<IIII", 0x01006000, 0, C, len(hdr) - C)

open(os.path.join(out, "data1.hdr"), "wb").write(hdr)
open(os.path.join(out, "data1.cab"), "wb").write(cab)
for name, d, data, packed in files:
    open(os.path.join(out, "expected", name), "wb").write(data)

# Two chunks, the second reaching into the first chunk's output.
hist_plain = text[:65536]
open(os.path.join(out, "history.cab"), "wb").write(bytes(84) + chunks(hist_plain, True))
open(os.path.join(out, "history.txt"), "w").write("%d\n" % len(hist_plain))
