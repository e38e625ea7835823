#!/usr/bin/python3
"""The same job in numpy, for comparison with bench_engine: count one outcome among N uniform
draws of 1..n, in chunks so that memory stays bounded. Needs Debian's python3-numpy, hence
Debian's own interpreter: bench/numpy_count.py or /usr/bin/python3 bench/numpy_count.py."""
import sys
import time

import numpy as np


def count(rng, n, k, trials, chunk=1 << 22):
    hits = 0
    left = trials
    while left > 0:
        size = min(chunk, left)
        hits += int((rng.integers(1, n + 1, size=size) == k).sum())
        left -= size
    return hits


def main():
    rng = np.random.default_rng(12345)
    for trials in (10**8, 2147483647):
        for name, n in (("coin", 2), ("die", 6)):
            start = time.perf_counter()
            count(rng, n, n, trials)
            seconds = time.perf_counter() - start
            print(f"numpy {name:4} {trials:>10}: {seconds * 1000:9.1f} ms  {trials / seconds / 1e6:8.1f}M draws/s")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
