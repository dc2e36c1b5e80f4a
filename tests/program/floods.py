# SPDX-License-Identifier: GPL-3.0-or-later
"""Floods a child's programs send over the bus, as programs to run (python3 -c)."""

# Connections of the child's that ask one program on the bus (the guard,
# logind) and never read a byte of the answers: what the bus holds for them
# counts against that program's connection, until the bus reads nothing more
# from it. A D-Bus client of its own: libdbus reads its replies whenever it
# writes. Arguments: the bus's address, connections, calls, name, object path.
UNREAD = """
import os, socket, struct, sys, time
def pad(data, n):
    return data + bytes(-len(data) % n)
def field(fields, code, signature, value):
    fields = pad(fields, 8) + bytes([code, len(signature)]) + signature.encode() + b"\\0"
    if signature == "g":
        return fields + bytes([len(value)]) + value.encode() + b"\\0"
    fields = pad(fields, 4)
    return fields + struct.pack("<I", len(value)) + value.encode() + b"\\0"
def call(serial, path, interface, member, destination):
    fields = b""
    for code, signature, value in ((1, "o", path), (2, "s", interface), (3, "s", member), (6, "s", destination)):
        fields = field(fields, code, signature, value)
    return pad(b"l" + bytes([1, 0, 1]) + struct.pack("<III", 0, serial, len(fields)) + fields, 8)
path = sys.argv[1].split("unix:path=")[1].split(",")[0]
connections, calls, name, where = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
sockets = []
for _ in range(connections):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    s.sendall(b"\\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode() + b"\\r\\n")
    assert s.recv(4096).startswith(b"OK")
    s.sendall(b"BEGIN\\r\\n" + call(1, "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", "org.freedesktop.DBus"))
    sockets.append(s)
serial = 1
for _ in range(0, calls, 100):
    for s in sockets:
        batch = b""
        for _ in range(100):
            serial += 1
            batch += call(serial, where, "org.freedesktop.DBus.Introspectable", "Introspect", name)
        s.sendall(batch)
    time.sleep(0.02)  # under the bus's 128 calls a connection may wait on at once
print("sent", flush=True)
# Held until killed.
import threading
threading.Event().wait()
"""
