# Writes the small PNG fixtures of the skin tests (python3 make_skin_fixtures.py <folder>).
import zlib, struct, sys, os
out = sys.argv[1]
def chunk(t, d):
    c = struct.pack('>I', len(d)) + t + d
    return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
def png(name, w, h, ctype, depth, rows, extra=b''):
    raw = b''.join(b'\x00' + r for r in rows)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, 0)) + extra + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
    open(os.path.join(out, name), 'wb').write(data)
B = bytes
# RGBA 2x2: red a=128 | green a=255 / blue a=0 | white a=255
png('skin-rgba-2x2.png', 2, 2, 6, 8, [B([255,0,0,128, 0,255,0,255]), B([0,0,255,0, 255,255,255,255])])
# RGB 3x2 opaque
png('skin-rgb-3x2.png', 3, 2, 2, 8, [B([10,20,30]*3), B([10,20,30, 10,20,30, 200,100,50])])
# RGBA with every alpha 255
png('skin-rgba-opaque.png', 2, 2, 6, 8, [B([40,80,120,255]*2)]*2)
# grey 2x1
png('skin-grey-2x1.png', 2, 1, 0, 8, [B([100,200])])
# palette 2x1 with transparency on entry 1
png('skin-palette-trns-2x1.png', 2, 1, 3, 8, [B([0,1])], chunk(b'PLTE', B([255,0,0, 0,0,255])) + chunk(b'tRNS', B([255, 64])))
# 16-bit RGBA 1x1
png('skin-rgba16-1x1.png', 1, 1, 6, 16, [B([0xff,0xff, 0x80,0x00, 0,0, 0xff,0xff])])
# Layer strip: 3 state frames of 4x4 (red, green, blue) and a hit-mask frame (left half opaque)
def strip_rows():
    rows = []
    for y in range(4):
        r = b''
        for color in ([255,0,0],[0,255,0],[0,0,255]):
            # The bottom-right pixel of each state frame is transparent.
            r += B(color + [255]) * 3 + (B([0,0,0,0]) if y == 3 else B(color + [255]))
        r += B([0,0,0,255])*2 + B([0,0,0,0])*2
        rows.append(r)
    return rows
png('skin-layer-states-mask.png', 16, 4, 6, 8, strip_rows())
# Frame with transparent corners: 6x6, opaque except the four corner pixels
rows = []
for y in range(6):
    r = b''
    for x in range(6):
        corner = (x in (0,5)) and (y in (0,5))
        r += B([0,0,0,0]) if corner else B([128,128,128,255])
    rows.append(r)
png('skin-frame-corners.png', 6, 6, 6, 8, rows)
# Menu icon strip: two 16x16 cells, red then green
png('menu-icon-strip.png', 32, 16, 2, 8, [B([255,0,0]*16 + [0,255,0]*16)]*16)
