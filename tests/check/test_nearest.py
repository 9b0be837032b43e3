# SPDX-License-Identifier: MIT
import unittest

import numpy as np

import nearest


def brute(q, a, b):
    """Least point-to-segment distance by the plain scan over all segments."""
    d = b - a
    out = np.empty(len(q))
    for n, p in enumerate(q):
        den = np.einsum("ij,ij->i", d, d)
        t = np.clip(np.einsum("ij,ij->i", p - a, d) / np.where(den > 0, den, 1.0), 0.0, 1.0)
        out[n] = np.hypot(*(p - a - t[:, None] * d).T).min()
    return out


class AgainstPlainScanTest(unittest.TestCase):
    def test_random_segments(self):
        rng = np.random.default_rng(7)
        cases = [  # (segments, typical length, cell, far points)
            (400, 2.0, 0.2, 1500),
            (50, 30.0, 0.2, 1500),  # long segments split across many cells
            (200, 0.01, 0.2, 1500),  # shorter than a cell, some of zero length
            (300, 2.0, 1.0, 1500),
            (300, 2.0, 0.2, 6000),  # more far points than are measured
        ]
        for count, length, cell, far_count in cases:
            with self.subTest(count=count, length=length, cell=cell, far=far_count):
                a = rng.uniform(0, 60, (count, 2))
                b = a + rng.normal(0, length, (count, 2))
                b[::17] = a[::17]
                near = a + rng.normal(0, 0.05, (count, 2))
                far = rng.uniform(-100, 160, (far_count, 2))
                q = np.concatenate([near, far, a, b])
                index = nearest.SegmentIndex(a, b, cell)
                got, exact = index.distances(q)
                want = brute(q, a, b)
                np.testing.assert_allclose(got[exact], want[exact], rtol=0, atol=1e-9)
                # Exact up to 2.5 cells; beyond, an upper bound within 20 % or,
                # for points left out of the sample, the 2.5 cells they exceed.
                self.assertTrue(np.all(exact[want <= 2.5 * cell - 1e-9]))
                unmeasured = ~exact & (got == 2.5 * cell)
                measured = ~exact & ~unmeasured
                self.assertTrue(np.all(want[unmeasured] >= 2.5 * cell - 1e-9))
                self.assertTrue(np.all(got[measured] >= want[measured] - 1e-9))
                self.assertTrue(np.all(got[measured] <= 1.2 * want[measured]))
                self.assertEqual(unmeasured.any(), far_count > 2048)

    def test_nothing_to_measure_against(self):
        empty = np.zeros((0, 2))
        got, exact = nearest.SegmentIndex(empty, empty, 0.2).distances(np.array([[1.0, 2.0]]))
        self.assertTrue(np.isinf(got[0]) and not exact[0])

    def test_subdivide_keeps_ends_and_spacing(self):
        a = np.array([[0.0, 0.0], [5.0, 5.0]])
        b = np.array([[1.0, 0.0], [5.0, 5.0]])
        pts, owner = nearest.subdivide(a, b, np.array([3, 4]), 0.3)
        # 1 mm at most 0.3 apart: 4 pieces, 5 points; a point segment: 2 points.
        self.assertEqual(owner.tolist(), [3] * 5 + [4] * 2)
        np.testing.assert_allclose(pts[:5, 0], [0.0, 0.25, 0.5, 0.75, 1.0])


if __name__ == "__main__":
    unittest.main()
