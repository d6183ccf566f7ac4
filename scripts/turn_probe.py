#!/usr/bin/env python3
"""A small TURN client (RFC 5766 over UDP) that asks a relay to reach given peers, as anyone
holding relay credentials could: for each peer it allocates a relayed address of the peer's
family, asks for a permission and sends a datagram through the relay, then reports whether the
relay refused and whether anything came back (an echo server at the peer answers).

    turn_probe.py SERVER:PORT USER PASSWORD [--tcp] PEER:PORT...

PEER is an IPv4 address or [IPv6]. With --tcp it also asks for a TCP relay (RFC 6062).
Prints one line per check and exits 0; the caller judges the lines:
    peer=<peer> permission=<granted|refused:CODE> reply=<yes|no>
    tcp-relay=<granted|refused:CODE>
"""
import hashlib
import hmac
import ipaddress
import os
import socket
import struct
import sys
import zlib

COOKIE = 0x2112A442
ALLOCATE, REFRESH, CREATE_PERMISSION, SEND, DATA = 0x003, 0x004, 0x008, 0x016, 0x017
A_LIFETIME, A_USERNAME, A_INTEGRITY, A_ERROR, A_PEER, A_DATA, A_REALM, A_NONCE = 0xD, 0x6, 0x8, 0x9, 0x12, 0x13, 0x14, 0x15
A_FAMILY, A_TRANSPORT, A_FINGERPRINT = 0x17, 0x19, 0x8028


def attr(kind, value):
    return struct.pack("!HH", kind, len(value)) + value + b"\0" * (-len(value) % 4)


def xor_address(host, port, txid):
    """An XOR-PEER-ADDRESS value: IPv6 addresses are masked with the cookie and the message's id."""
    ip = ipaddress.ip_address(host)
    mask = struct.pack("!I", COOKIE) + txid
    raw = bytes(a ^ b for a, b in zip(ip.packed, mask))
    return struct.pack("!BBH", 0, 1 if ip.version == 4 else 2, port ^ (COOKIE >> 16)) + raw


def message(kind, attrs, txid, key=None):
    body = b"".join(attrs)
    if key is not None:
        head = struct.pack("!HHI", kind, len(body) + 24, COOKIE) + txid
        body += attr(A_INTEGRITY, hmac.new(key, head + body, hashlib.sha1).digest())
    head = struct.pack("!HHI", kind, len(body) + 8, COOKIE) + txid
    crc = (zlib.crc32(head + body) ^ 0x5354554E) & 0xFFFFFFFF
    return head + body + attr(A_FINGERPRINT, struct.pack("!I", crc))


def parse(data):
    if len(data) < 20:
        return None, {}
    kind, length = struct.unpack("!HH", data[:4])
    attrs, at = {}, 20
    while at + 4 <= 20 + length and at + 4 <= len(data):
        a, n = struct.unpack("!HH", data[at:at + 4])
        attrs.setdefault(a, data[at + 4:at + 4 + n])
        at += 4 + n + (-n % 4)
    return kind, attrs


class Client:
    def __init__(self, server, user, password):
        self.server, self.user, self.password = server, user, password
        family = socket.AF_INET6 if ":" in server[0] else socket.AF_INET
        self.sock = socket.socket(family, socket.SOCK_DGRAM)
        self.sock.settimeout(1.0)
        self.realm = self.nonce = b""

    def key(self):
        return hashlib.md5(self.user.encode() + b":" + self.realm + b":" + self.password.encode()).digest()

    def request(self, kind, attrs):
        """Sends a request (authenticating once when asked to); returns (ok, error code, attrs)."""
        for _ in range(2):
            txid = os.urandom(12)
            auth = []
            if self.nonce:
                auth = [attr(A_USERNAME, self.user.encode()), attr(A_REALM, self.realm), attr(A_NONCE, self.nonce)]
            built = [a(txid) if callable(a) else a for a in attrs]  # some attributes depend on the id
            self.sock.sendto(message(kind, built + auth, txid, self.key() if self.nonce else None), self.server)
            reply = None
            for _ in range(5):
                try:
                    data, _ = self.sock.recvfrom(4096)
                except socket.timeout:
                    break
                if data[8:20] == txid:
                    reply = data
                    break
            if reply is None:
                return False, "timeout", {}
            got, fields = parse(reply)
            if got == kind | 0x100:
                return True, "", fields
            error = fields.get(A_ERROR, b"\0\0\0\0")
            code = error[2] * 100 + error[3] if len(error) >= 4 else 0
            if code in (401, 438) and A_NONCE in fields:
                self.realm, self.nonce = fields.get(A_REALM, self.realm), fields[A_NONCE]
                continue
            return False, str(code), fields
        return False, "auth", {}


def split_peer(text):
    if text.startswith("["):
        host, _, port = text[1:].partition("]:")
    else:
        host, _, port = text.rpartition(":")
    return host, int(port)


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    server = split_peer(argv[1])
    user, password = argv[2], argv[3]
    tcp = "--tcp" in argv[4:]
    peers = [p for p in argv[4:] if p != "--tcp"]
    clients = {}  # one allocation per address family, released at the end
    for peer in peers:
        host, port = split_peer(peer)
        version = ipaddress.ip_address(host).version
        if version not in clients:
            client = Client(server, user, password)
            family = b"\x02\0\0\0" if version == 6 else b"\x01\0\0\0"
            ok, code, _ = client.request(ALLOCATE, [attr(A_TRANSPORT, b"\x11\0\0\0"), attr(A_FAMILY, family)])
            clients[version] = client if ok else code
        client = clients[version]
        if not isinstance(client, Client):
            print(f"peer={peer} permission=refused:allocate-{client} reply=no")
            continue
        ok, code, _ = client.request(CREATE_PERMISSION, [lambda txid: attr(A_PEER, xor_address(host, port, txid))])
        permission = "granted" if ok else f"refused:{code}"
        txid = os.urandom(12)
        client.sock.sendto(message(SEND, [attr(A_PEER, xor_address(host, port, txid)),
                                          attr(A_DATA, b"lumivex-probe")], txid), server)
        reply = "no"
        try:
            for _ in range(5):
                data, _ = client.sock.recvfrom(4096)
                kind, fields = parse(data)
                if kind == DATA and fields.get(A_DATA) == b"lumivex-probe":
                    reply = "yes"
                    break
        except socket.timeout:
            pass
        print(f"peer={peer} permission={permission} reply={reply}")
    for client in clients.values():
        if isinstance(client, Client):
            client.request(REFRESH, [attr(A_LIFETIME, b"\0\0\0\0")])
    if tcp:
        client = Client(server, user, password)
        ok, code, _ = client.request(ALLOCATE, [attr(A_TRANSPORT, b"\x06\0\0\0")])
        print("tcp-relay=" + ("granted" if ok else f"refused:{code}"))
        if ok:
            client.request(REFRESH, [attr(A_LIFETIME, b"\0\0\0\0")])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
