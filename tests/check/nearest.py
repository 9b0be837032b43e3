# SPDX-License-Identifier: MIT
"""Distance from many points to a set of segments, on a uniform grid (numpy).

Distances up to 2.5 cells are exact (point to segment). Larger ones, which
only failing programs have, are estimated from points of the segments kept
on coarser grids: each an upper bound at most about 20 % over the true
distance. Past a few thousand such points per chunk of queries only an even
sample of them is measured; the others are given the 2.5 cells they are
known to exceed. Both kinds are flagged as not exact.
"""

import numpy as np

_BIAS = 1 << 30
_CHUNK = 1 << 17
_FAR_SAMPLE = 2048  # far points measured per chunk


def segments_of(polylines):
    """(A, B, owner): the segments of a list of (K, 2) point arrays."""
    a, b, owner = [], [], []
    for index, pts in enumerate(polylines):
        pts = np.asarray(pts, dtype=float)
        if len(pts) < 2:
            continue
        a.append(pts[:-1])
        b.append(pts[1:])
        owner.append(np.full(len(pts) - 1, index))
    if not a:
        empty = np.zeros((0, 2))
        return empty, empty, np.zeros(0, dtype=int)
    return np.concatenate(a), np.concatenate(b), np.concatenate(owner)


def subdivide(a, b, owner, spacing):
    """Points along each segment, both ends included, at most `spacing`
    apart, with the owner of each point; points of one owner stay together
    in the order given."""
    d = b - a
    n = np.maximum(1, np.ceil(np.hypot(d[:, 0], d[:, 1]) / spacing)).astype(np.int64)
    counts = n + 1
    seg = np.repeat(np.arange(len(a)), counts)
    first = np.cumsum(counts) - counts
    k = np.arange(counts.sum()) - np.repeat(first, counts)
    t = (k / np.repeat(n, counts))[:, None]
    return a[seg] + t * d[seg], owner[seg]


def _split(a, b, length):
    # Pieces no longer than `length`, so a piece's midpoint is near all of it.
    d = b - a
    n = np.maximum(1, np.ceil(np.hypot(d[:, 0], d[:, 1]) / length)).astype(np.int64)
    seg = np.repeat(np.arange(len(a)), n)
    k = np.arange(n.sum()) - np.repeat(np.cumsum(n) - n, n)
    t0 = (k / np.repeat(n, n))[:, None]
    t1 = ((k + 1) / np.repeat(n, n))[:, None]
    return a[seg] + t0 * d[seg], a[seg] + t1 * d[seg]


def _keys(ix, iy):
    return ((ix + _BIAS) << 32) | (iy + _BIAS)


def _point_segment(q, a, b):
    ab = b - a
    aq = q - a
    den = np.einsum("ij,ij->i", ab, ab)
    num = np.einsum("ij,ij->i", aq, ab)
    t = np.where(den > 0.0, np.clip(num / np.where(den > 0.0, den, 1.0), 0.0, 1.0), 0.0)
    diff = aq - t[:, None] * ab
    return np.hypot(diff[:, 0], diff[:, 1])


def _to_rows(q, rows):
    ux = q[:, 0] - rows[:, 0]
    uy = q[:, 1] - rows[:, 1]
    t = (ux * rows[:, 2] + uy * rows[:, 3]) * rows[:, 4]
    np.clip(t, 0.0, 1.0, out=t)
    ux -= t * rows[:, 2]
    uy -= t * rows[:, 3]
    return np.hypot(ux, uy)


def _point_point(q, p):
    diff = q - p
    return np.hypot(diff[:, 0], diff[:, 1])


class _Grid:
    """Items bucketed by the cell of one point each (segment midpoint or
    the point itself)."""

    def __init__(self, anchor, cell, origin):
        self.cell = cell
        self.origin = origin
        cells = np.floor((anchor - origin) / cell).astype(np.int64)
        keys = _keys(cells[:, 0], cells[:, 1])
        self.order = np.argsort(keys, kind="stable")
        self.keys, self.starts, self.counts = np.unique(keys[self.order], return_index=True, return_counts=True)

    def nearest(self, q, ring, distance):
        """Least `distance(q_subset, item_indices)` over the cells within
        `ring` cells of each query's cell (inf where there are none)."""
        best = np.full(len(q), np.inf)
        if len(self.keys) == 0:
            return best
        cells = np.floor((q - self.origin) / self.cell).astype(np.int64)
        for dx in range(-ring, ring + 1):
            for dy in range(-ring, ring + 1):
                k = _keys(cells[:, 0] + dx, cells[:, 1] + dy)
                pos = np.minimum(np.searchsorted(self.keys, k), len(self.keys) - 1)
                hit = np.nonzero(self.keys[pos] == k)[0]
                if len(hit) == 0:
                    continue
                st = self.starts[pos[hit]]
                ct = self.counts[pos[hit]]
                group = np.cumsum(ct) - ct
                item = np.repeat(st - group, ct) + np.arange(ct.sum())
                d = distance(np.repeat(hit, ct), self.order[item])
                best[hit] = np.minimum(best[hit], np.minimum.reduceat(d, group))
        return best


class SegmentIndex:
    def __init__(self, a, b, cell):
        self.cell = cell
        self.empty = len(a) == 0
        if self.empty:
            return
        self.a, self.b = _split(np.asarray(a, float), np.asarray(b, float), cell)
        self.lo = np.minimum(self.a.min(axis=0), self.b.min(axis=0))
        self.hi = np.maximum(self.a.max(axis=0), self.b.max(axis=0))
        self.fine = _Grid((self.a + self.b) / 2.0, cell, self.lo)
        d = self.b - self.a
        den = np.einsum("ij,ij->i", d, d)
        # Rows of (ax, ay, dx, dy, 1/|d|^2 or 0), gathered once per look-up.
        self.rows = np.column_stack([self.a, d, np.where(den > 0.0, 1.0 / np.where(den > 0.0, den, 1.0), 0.0)])
        self._levels = {}

    def _coarse(self, cell):
        # Each level keeps one point of the level below per 1/64 of its cell:
        # every point of the segments is then within fine/4 + 2 sqrt(2) cell/64
        # of a kept one.
        if cell not in self._levels:
            if cell / 2.0 in self._levels:
                below = self._levels[cell / 2.0][0]
            else:
                owner = np.zeros(len(self.a), dtype=int)
                below, _ = subdivide(self.a, self.b, owner, self.cell / 2.0)
            sub = cell / 64.0
            if sub <= self.cell / 2.0:
                reps = below
            else:
                cells = np.floor((below - self.lo) / sub).astype(np.int64)
                _, first = np.unique(_keys(cells[:, 0], cells[:, 1]), return_index=True)
                reps = below[first]
            self._levels[cell] = (reps, _Grid(reps, cell, self.lo))
        return self._levels[cell]

    def distances(self, q):
        """(distance, exact) of each query point to the nearest segment."""
        q = np.asarray(q, dtype=float).reshape(-1, 2)
        dist = np.full(len(q), np.inf)
        exact = np.zeros(len(q), dtype=bool)
        if self.empty or len(q) == 0:
            return dist, exact
        # Queries in cell order: neighbouring look-ups hit neighbouring memory.
        cells = np.floor((q - self.lo) / self.cell).astype(np.int64)
        order = np.argsort(_keys(cells[:, 0], cells[:, 1]), kind="stable")
        for lo in range(0, len(q), _CHUNK):
            part = order[lo:lo + _CHUNK]
            dist[part], exact[part] = self._distances(q[part])
        return dist, exact

    def _distances(self, q):
        dist = np.full(len(q), np.inf)
        exact = np.zeros(len(q), dtype=bool)
        todo = np.arange(len(q))
        for ring in (1, 3):
            sub = q[todo]
            d = self.fine.nearest(sub, ring, lambda i, s, sub=sub: _to_rows(sub[i], self.rows[s]))
            done = d <= (ring - 0.5) * self.cell
            dist[todo[done]] = d[done]
            exact[todo[done]] = True
            todo = todo[~done]
            if len(todo) == 0:
                return dist, exact
        if len(todo) > _FAR_SAMPLE:
            dist[todo] = 2.5 * self.cell
            todo = todo[np.linspace(0, len(todo) - 1, _FAR_SAMPLE).astype(np.int64)]
        extent = float(np.max(np.maximum(self.hi, q.max(axis=0)) - np.minimum(self.lo, q.min(axis=0))))
        cell = 4.0 * self.cell
        while len(todo):
            reps, grid = self._coarse(cell)
            qs = q[todo]
            d = grid.nearest(qs, 1, lambda i, s, qs=qs, reps=reps: _point_point(qs[i], reps[s]))
            # Past the extent every point is in the 3 x 3 cells around any query.
            done = (d <= cell) | (cell > extent)
            dist[todo[done]] = d[done]
            todo = todo[~done]
            cell *= 2.0
        return dist, exact


def bound_note(cell):
    """Text for reports: what an inexact distance means."""
    return (f"distances over {2.5 * cell:g} mm are estimates: each an upper bound within about 20 %, "
            f"measured on a sample of such points")
