"""kovalin.d2 against a NumPy brute-force correlation sum on the same radii.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/bench_d2.py [POINTS] [DIM_MAX]

Both count, for m = 1 ... dim_max + 1, the pairs of delay vectors (delay 10, Theiler window
(dim_max - 1) 10 + 1, maximum of the coordinates' Euclidean distance as d2 does) closer than
each radius of d2's grid. NumPy does it row by row: a vectorised distance to every later vector,
its radius bin by a sorted search in the grid, a histogram and its running sum. The printout
gives the times (kovalin on one core and on all) and the ratios. Not run by the test suite.
"""
import sys
import time

import numpy as np

import kovalin

points = int(sys.argv[1]) if len(sys.argv) > 1 else 1 << 16
dim_max = int(sys.argv[2]) if len(sys.argv) > 2 else 6
delay = 10

flow = kovalin.flow(x="10*(y-x)", y="x*(28-z)-y", z="x*y-8/3*z", size=points, dt=0.01,
                    accuracy=0.001)
x = np.ascontiguousarray(flow.series[:, 0])

times = {}
for threads in (1, 0):
    start = time.perf_counter()
    r = kovalin.d2(x, delay=delay, dim_max=dim_max, threads=threads)
    times[threads] = time.perf_counter() - start
    print(f"kovalin.d2: {points} points, m_max {dim_max}, threads {threads or 'all'}: "
          f"{times[threads]:.2f} s (D2 {r.d2:.3f})")


def numpy_sums(x, eps, dims, delay, window, budget):
    """Pair counts C_m(eps) for m = 1 ... dims, squared Euclidean distance accumulated per m.
    Stops after `budget` seconds and returns the share of rows done."""
    n = x.size - (dims - 1) * delay
    vectors = np.column_stack([x[k * delay:k * delay + n] for k in range(dims)])
    eps2 = eps * eps
    counts = np.zeros((dims, eps.size))
    begin = time.perf_counter()
    for i in range(n - window - 1):
        d2 = np.zeros(n - i - window - 1)
        rest = vectors[i + window + 1:]
        for m in range(dims):
            d2 += (rest[:, m] - vectors[i, m]) ** 2
            below = np.bincount(np.searchsorted(eps2, d2), minlength=eps.size + 1)
            counts[m] += np.cumsum(below[:eps.size])
        if time.perf_counter() - begin > budget:
            return counts, (i + 1) / (n - window - 1)
    return counts, 1.0


budget = 60.0
start = time.perf_counter()
_, share = numpy_sums(x, r.eps, dim_max + 1, delay, (dim_max - 1) * delay + 1, budget)
spent = time.perf_counter() - start
# Row i has n - i - W - 1 partners: the work done by a share s of the rows is 1 - (1 - s)^2.
work = 1.0 - (1.0 - share) ** 2
theirs = spent / work
estimated = " (extrapolated from %.1f%% of the pairs)" % (100 * work) if share < 1 else ""
print(f"NumPy brute force: {theirs:.1f} s{estimated}")
print(f"ratio: {theirs / times[1]:.0f}x on one core, {theirs / times[0]:.0f}x on all cores")
