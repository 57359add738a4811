"""Operators of the host against numpy and scipy, on one thread.

Our side is a benchmark of the host's program that runs alone; the peer is timed here.
"""

import re

import numpy as np
from scipy import ndimage

from whole_process import alone_ms, figure_row, milliseconds

SIDE = 1024
random = np.random.default_rng(1)


def noise():
    return (random.random((SIDE, SIDE), np.float32) * 255).astype(np.float32)


def median_31():
    image = noise()
    return lambda: ndimage.median_filter(image, 31, mode="reflect")


def histogram():
    image = noise()
    return lambda: np.histogram(image.astype(np.float64), 1000)


def in_place(operation):
    def prepare():
        image, other = noise(), noise()
        return lambda: operation(image, other)

    return prepare


def maximum(image, other):
    np.maximum(image, other, out=image)


def multiply(image, _):
    image *= np.float32(1.0001)


def subtract(image, _):
    image -= np.float32(0.5)


# Our benchmark, the most that our time may be as a multiple of the peer's, the peer, its work,
# and how often at least it runs.
CASES = [
    ("AloneMedian31", 0.1, "scipy median_filter 31", median_31, 1),
    ("AloneFirstBinPopulation", 1.5, "numpy histogram 1000", histogram, 5),
    ("AloneThousandBinQueries", 0.2, "numpy histogram 1000", histogram, 5),
    ("AloneFloatOperations/0", 2, "numpy maximum in place", in_place(maximum), 10),
    ("AloneFloatOperations/1", 2, "numpy multiply in place", in_place(multiply), 10),
    ("AloneFloatOperations/2", 2, "numpy subtract in place", in_place(subtract), 10),
]


# A processor that has been idle runs short work at a lower clock for a while, and on a busy
# machine a process may run at half speed for a while: each side repeats its work for a second.
SECONDS = 1


def best_ms(peer, rounds):
    """The least time of `rounds` runs of the peer, or of as many as take a second."""
    times = []
    while len(times) < rounds or sum(times) < SECONDS * 1000:
        times.append(milliseconds(peer))
    return min(times)


def figures(programs, pattern):
    for name, target, peer_name, prepare, rounds in CASES:
        if not re.search(pattern, name):
            continue
        peer_ms = best_ms(prepare(), rounds)
        ours_ms = alone_ms(programs / "bench_host_operators", name)
        yield figure_row(name, peer_name, ours_ms, peer_ms, target)
