#!/usr/bin/env python3
"""Compares the two sync traces of a soak match (LUMIVEX_SYNC_TRACE of host and guest).

Positions: at every guest frame that had a snapshot for the time it showed, the host's ship
and every enemy the guest shows are compared with the host's own positions at that host time
(interpolated between the host's frames around it). The 95th percentile of the errors must
stay within the interpolation tolerance: 6 units by default, about what a ship turning at full
thrust strays from the straight line between snapshots that a loaded machine sends 1/15 s apart.
Events: the guest must take every event once, in order, without gaps, with the op the host
queued under that number.

usage: soak_check.py HOST_TRACE GUEST_TRACE [TOLERANCE]
"""
import bisect
import math
import sys


def read_world(fields):
    ships = []
    for i in range(2):
        alive, x, y, spawn = fields[4 * i:4 * i + 4]
        ships.append((alive == "1", float(x), float(y), int(spawn)))
    rest = fields[8:]
    count = int(rest[0])
    enemies = {}
    for i in range(count):
        ident, x, y = rest[1 + 3 * i:4 + 3 * i]
        enemies[int(ident)] = (float(x), float(y))
    return ships, enemies


def percentile(values, q):
    if not values:
        return 0.0
    values = sorted(values)
    return values[int(q * (len(values) - 1))]


def main():
    host_path, guest_path = sys.argv[1], sys.argv[2]
    tolerance = float(sys.argv[3]) if len(sys.argv) > 3 else 6.0
    host_times, host_frames, queued = [], [], {}
    with open(host_path) as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            try:
                if p[0] == "H":
                    frame = read_world(p[2:])
                    host_times.append(float(p[1]))
                    host_frames.append(frame)
                elif p[0] == "Q":
                    queued[int(p[1])] = int(p[2])
            except (IndexError, ValueError):
                continue  # a line cut short (a trace still being written)

    ship_errors, enemy_errors = [], []
    shown = starved = 0
    applied, gaps, out_of_order, mismatched, unknown = 0, 0, 0, 0, 0
    last_seq = None
    with open(guest_path) as f:
        for line in f:
            p = line.split()
            if not p:
                continue
            if p[0] == "A" and len(p) == 3:
                seq, op = int(p[1]), int(p[2])
                applied += 1
                if last_seq is not None:
                    if seq <= last_seq:
                        out_of_order += 1
                    elif seq != last_seq + 1:
                        gaps += 1
                last_seq = seq
                if seq not in queued:
                    unknown += 1
                elif queued[seq] != op:
                    mismatched += 1
                continue
            if p[0] != "G" or len(p) < 12:
                continue
            try:
                ships, enemies = read_world(p[3:])
            except (IndexError, ValueError):
                continue
            shown += 1
            if p[2] == "1":
                starved += 1
                continue
            t = float(p[1])
            k = bisect.bisect_left(host_times, t)
            if k == 0 or k >= len(host_times):
                continue
            ta, tb = host_times[k - 1], host_times[k]
            if tb - ta > 0.1 or tb <= ta:
                continue  # the host was not playing in between
            u = (t - ta) / (tb - ta)
            (sa, ea), (sb, eb) = host_frames[k - 1], host_frames[k]
            a, b, g = sa[0], sb[0], ships[0]
            if a[0] and b[0] and a[3] == b[3] and g[0]:
                want = (a[1] + (b[1] - a[1]) * u, a[2] + (b[2] - a[2]) * u)
                ship_errors.append(math.hypot(g[1] - want[0], g[2] - want[1]))
            for ident, pos in enemies.items():
                if ident in ea and ident in eb:
                    want = (ea[ident][0] + (eb[ident][0] - ea[ident][0]) * u,
                            ea[ident][1] + (eb[ident][1] - ea[ident][1]) * u)
                    enemy_errors.append(math.hypot(pos[0] - want[0], pos[1] - want[1]))

    ship95, enemy95 = percentile(ship_errors, 0.95), percentile(enemy_errors, 0.95)
    print(f"view: {shown} guest frames, {starved} without a snapshot (bursts), "
          f"{len(ship_errors)} ship and {len(enemy_errors)} enemy comparisons, "
          f"p95 error ship {ship95:.2f} enemies {enemy95:.2f} (tolerance {tolerance})")
    print(f"events: {applied} taken, {gaps} gaps, {out_of_order} out of order, "
          f"{mismatched} with another op than the host's, {unknown} never queued by the host")
    ok = True
    if len(ship_errors) < 20 or len(enemy_errors) < 20:
        print("FAIL: too few comparisons")
        ok = False
    if ship95 > tolerance or enemy95 > tolerance:
        print("FAIL: the guest's view strays beyond the tolerance")
        ok = False
    if applied < 20 or gaps or out_of_order or mismatched:
        print("FAIL: events were not taken once each, in order")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
