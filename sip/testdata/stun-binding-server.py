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
Runs until killed (the test stops it by its process id).
"""
import socket
import struct
import sys
import select

port = int(sys.argv[1])
mode = sys.argv[2]


def address_attribute(kind, host, p):
    return struct.pack("!HHBBH4s", kind, 8, 0, 1, p, socket.inet_aton(host))


def sock(host, p):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, p))
    return s


primary = sock("127.0.0.1", port)
other_port = sock("127.0.0.1", port + 1)
other_ip = sock("127.0.0.2", port + 1)
print(port, flush=True)
while True:
    ready, _, _ = select.select([primary], [], [])
    data, sender = primary.recvfrom(2048)
    if len(data) < 20 or mode == "silent":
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
    if mode == "nochange" and flags:
        continue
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
