# Writes plain.bin and raw DEFLATE streams of it made by different zlib settings.
import os, random, sys, zlib

out = sys.argv[1]
rng = random.Random(16)
words = [b"disc", b"folder", b"cabinet", b"setup", b"archive", b"game", b"\x00\x01\x02"]
plain = b"".join(rng.choice(words) + bytes([rng.randrange(256)]) * rng.randrange(3) for _ in range(8000))
plain += bytes(rng.randrange(256) for _ in range(6000)) + b"\x07" * 5000
open(os.path.join(out, "plain.bin"), "wb").write(plain)

def raw(level=6, strategy=zlib.Z_DEFAULT_STRATEGY, zdict=None, split=False):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy, **({"zdict": zdict} if zdict else {}))
    if split:
        half = len(plain) // 2
        return c.compress(plain[:half]) + c.flush(zlib.Z_FULL_FLUSH) + c.compress(plain[half:]) + c.flush()
    return c.compress(plain) + c.flush()

streams = {
    "stored": raw(0),
    "fixed": raw(6, zlib.Z_FIXED),
    "default": raw(),
    "huffman": raw(6, zlib.Z_HUFFMAN_ONLY),
    "rle": raw(6, zlib.Z_RLE),
    "fullflush": raw(6, split=True),
    "best": raw(9),
}
for name, data in streams.items():
    assert zlib.decompress(data, -15) == plain, name
    open(os.path.join(out, name + ".raw"), "wb").write(data)

# History: the stream reaches into a dictionary that the reader holds as earlier output.
zdict = plain[-30000:]
with_dict = raw(zdict=zdict)
d = zlib.decompressobj(-15, zdict=zdict)
assert d.decompress(with_dict) == plain
open(os.path.join(out, "dict.bin"), "wb").write(zdict)
open(os.path.join(out, "dict.raw"), "wb").write(with_dict)
