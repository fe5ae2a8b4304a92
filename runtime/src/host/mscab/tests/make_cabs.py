# Hand-built cabinets for what no tool writes on request:
#   history.cab  one MSZIP folder whose blocks reach into earlier blocks' output
#   split.cab    the same blocks, one per folder (the reach crosses folders)
#   overlap.cab  1,100 file entries all naming the same 64 KiB of one stored folder
import os, random, struct, sys, zlib

out = sys.argv[1]
rng = random.Random(22)
phrase = bytes(rng.randrange(256) for _ in range(5000))
plain = (phrase * 14)[:65536]

def mszip_blocks(data):
    blocks, done = [], b""
    for i in range(0, len(data), 32768):
        part = data[i:i + 32768]
        c = zlib.compressobj(9, zlib.DEFLATED, -15, **({"zdict": done[-32768:]} if done else {}))
        blocks.append((b"CK" + c.compress(part) + c.flush(), len(part)))
        done += part
    return blocks

def cabinet(folders, files):
    """folders: [(type, [(data, unpacked)])]; files: [(name, folder, offset, size)]"""
    head = 36
    fol = 8 * len(folders)
    names = b"".join(struct.pack("<IIHHHH", size, off, f, 0x5A21, 0, 0x20) + name.encode("latin-1") + b"\0"
                     for name, f, off, size in files)
    pos = head + fol + len(names)
    fol_bytes, data_bytes = b"", b""
    for ctype, blocks in folders:
        fol_bytes += struct.pack("<IHH", pos + len(data_bytes), len(blocks), ctype)
        for data, unpacked in blocks:
            data_bytes += struct.pack("<IHH", 0, len(data), unpacked) + data
    total = head + fol + len(names) + len(data_bytes)
    hdr = b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, total, 0, head + fol, 0, 3, 1, len(folders), len(files), 0, 0, 0)
    return hdr + fol_bytes + names + data_bytes

blocks = mszip_blocks(plain)
open(os.path.join(out, "history.plain"), "wb").write(plain)
open(os.path.join(out, "history.cab"), "wb").write(
    cabinet([(1, blocks)], [("dir\\history.bin", 0, 0, len(plain))]))
open(os.path.join(out, "split.cab"), "wb").write(
    cabinet([(1, [blocks[0]]), (1, [blocks[1]])], [("a", 0, 0, 32768), ("b", 1, 0, 32768)]))
stored = [(plain[:32768], 32768), (plain[32768:], 32768)]
open(os.path.join(out, "overlap.cab"), "wb").write(
    cabinet([(0, stored)], [("f%d" % i, 0, 0, 65536) for i in range(1100)]))
