#!/usr/bin/env python3
"""Writes the byte-order cases the engine's conversions are checked against.

One line per case: kind, the value's bit pattern in hex, then the little-endian and the
big-endian bytes of the value in hex as Python's struct module packs them. Kinds: u16, u32,
f32 (the value given by its float bit pattern), and htons (the network order of a port:
its bytes as they lie in memory, then the same in the second column).
"""
import socket
import struct
import sys

U16 = [0, 1, 0x1234, 0x00FF, 0xFFFF, 27960]
U32 = [0, 1, 0x1234, 0xFFFF, 0x12345678, 0x80000000, 0xFFFFFFFF]
F32 = [1.0, -0.0, 0.0, -3.5, struct.unpack('<f', struct.pack('<I', 0x7FC12345))[0],
       struct.unpack('<f', struct.pack('<I', 0x00000001))[0]]


def main(path):
    lines = []
    for v in U16:
        lines.append('u16 %08x %s %s' % (v, struct.pack('<H', v).hex(), struct.pack('>H', v).hex()))
    for v in U32:
        lines.append('u32 %08x %s %s' % (v, struct.pack('<I', v).hex(), struct.pack('>I', v).hex()))
    for v in F32:
        pattern = struct.unpack('<I', struct.pack('<f', v))[0]
        lines.append('f32 %08x %s %s' % (pattern, struct.pack('<f', v).hex(), struct.pack('>f', v).hex()))
    port = socket.htons(27960)
    lines.append('htons %08x %s %s' % (27960, struct.pack('=H', port).hex(), struct.pack('=H', port).hex()))
    with open(path, 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main(sys.argv[1])
