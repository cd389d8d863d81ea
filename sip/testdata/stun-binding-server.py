#!/usr/bin/env python3
"""A small RFC 3489 Binding server on loopback for the STUN client's tests.

usage: stun-binding-server.py PORT MODE
  answer    answers every request; a change-IP request is answered from
            127.0.0.2, a change-port request from PORT+1 (CHANGED-ADDRESS
            names 127.0.0.2:PORT+1)
  nochange  answers only requests without change flags
  silent    answers nothing
  forged    answers with the right first id byte but the rest of the id
            changed, and from another port
  natted    answers only requests without change flags, naming no
            CHANGED-ADDRESS and, as mapped address, 192.0.2.1 at port
            40000 plus the first byte of the request's id (so a second
            request of another test seems to leave through another mapping)
With a third argument, a file: every request received is written into it as
a line "<first id byte> <arrival time in microseconds>", the time the kernel
took the datagram in.
Runs until killed (the test stops it by its process id).
"""
import socket
import struct
import sys
import select

port = int(sys.argv[1])
mode = sys.argv[2]
requests = open(sys.argv[3], "a", buffering=1) if len(sys.argv) > 3 else None
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)


def address_attribute(kind, host, p):
    return struct.pack("!HHBBH4s", kind, 8, 0, 1, p, socket.inet_aton(host))


def sock(host, p):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, p))
    return s


primary = sock("127.0.0.1", port)
primary.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
other_port = sock("127.0.0.1", port + 1)
other_ip = sock("127.0.0.2", port + 1)
print(port, flush=True)
while True:
    ready, _, _ = select.select([primary], [], [])
    data, ancillary, _, sender = primary.recvmsg(2048, 64)
    if len(data) < 20:
        continue
    if requests:
        arrival = None
        for level, kind, value in ancillary:
            if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                seconds, nanoseconds = struct.unpack("qq", value[:16])
                arrival = seconds * 1000000 + nanoseconds // 1000
        requests.write("%d %d\n" % (data[4], arrival if arrival is not None else -1))
    if mode == "silent":
        continue
    kind, length = struct.unpack("!HH", data[:4])
    tid = data[4:20]
    flags = 0
    at = 20
    while at + 4 <= len(data):
        t, n = struct.unpack("!HH", data[at:at + 4])
        if t == 3 and n == 4:
            flags = struct.unpack("!I", data[at + 4:at + 8])[0]
        at += 4 + n
    if kind != 1:
        continue
    if mode in ("nochange", "natted") and flags:
        continue
    if mode == "natted":
        attributes = address_attribute(1, "192.0.2.1", 40000 + data[4])
    else:
        attributes = address_attribute(1, sender[0], sender[1])
        attributes += address_attribute(5, "127.0.0.2", port + 1)
    out = primary
    if flags & 4:
        out = other_ip
    elif flags & 2:
        out = other_port
    if mode == "forged":
        tid = tid[:1] + bytes(15)
        out = other_port
    reply = struct.pack("!HH", 0x0101, len(attributes)) + tid + attributes
    out.sendto(reply, sender)
