# Turns a plain 2048-byte-sector image into raw sectors.
#   raw_sectors.py plain.iso out.bin mode1|mode2|mode2-2336|mode1-2448
# mode1: sync, BCD address, mode 1, data, zeroed EDC/ECC (2352). mode2: sync, address, mode 2, 8-byte
# subheader, data, zeroed EDC/ECC (2352). mode2-2336: subheader, data, zeroes. mode1-2448: mode1 + 96 subchannel bytes.
import sys

src, dst, kind = sys.argv[1:4]
data = open(src, "rb").read()
sync = b"\x00" + b"\xff" * 10 + b"\x00"
bcd = lambda v: bytes([(v // 10) << 4 | (v % 10)])
sub = b"\x00\x00\x08\x00" * 2
with open(dst, "wb") as out:
    for n in range(len(data) // 2048):
        user = data[n * 2048:(n + 1) * 2048]
        lba = n + 150
        addr = bcd(lba // 4500) + bcd(lba // 75 % 60) + bcd(lba % 75)
        if kind in ("mode1", "mode1-2448"):
            sector = sync + addr + b"\x01" + user + bytes(288)
            if kind == "mode1-2448":
                sector += bytes(96)
        elif kind == "mode2":
            sector = sync + addr + b"\x02" + sub + user + bytes(280)
        else:
            sector = sub + user + bytes(280)
        out.write(sector)
