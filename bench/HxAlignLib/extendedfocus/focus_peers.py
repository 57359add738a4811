"""Extended focus against a numpy and scipy script with the same focus measure and a plain
per-pixel maximum, on one thread.

Our side is a benchmark of the focus program that runs alone; the peer is timed here, on a stack
made the same way.
"""

import re

import numpy as np
from scipy import ndimage
from whole_process import alone_ms, figure_row, milliseconds

SIDE = 1024
FRAMES = 32
CROSS = ndimage.generate_binary_structure(2, 1)


def stack():
    y, x = np.mgrid[0:SIDE, 0:SIDE]
    sharp = (x + y) * FRAMES // (2 * SIDE)
    frames = []
    for k in range(FRAMES):
        amplitude = 7 - np.minimum(np.abs(sharp - k), 6)
        frames.append(128 + amplitude * ((x * 7 + y * 13 + k * 3) % 17 - 8))
    return np.stack(frames).astype(np.uint8)


def focus_by_variance(frames):
    def work():
        measures = []
        for frame in frames.astype(np.float32):
            mean = ndimage.uniform_filter(frame, 3, mode="reflect")
            variance = ndimage.uniform_filter(frame * frame, 3, mode="reflect") - mean * mean
            measures.append(ndimage.grey_dilation(variance, footprint=CROSS, mode="reflect"))
        chosen = np.argmax(np.stack(measures), axis=0)
        return np.take_along_axis(frames, chosen[np.newaxis], axis=0)

    return work


def maximum(frames):
    return lambda: np.max(frames, axis=0)


# Our benchmark, the most that our time may be as a multiple of the peer's, the peer and its work.
CASES = [
    ("AloneFocusDefaults", 1.0, "numpy/scipy variance argmax", focus_by_variance),
    ("AloneFocusWithoutLowFocusFill", 0.5, "numpy/scipy variance argmax", focus_by_variance),
    ("AloneFocusMaximumIntensity", 1.5, "numpy max over the stack", maximum),
]


def figures(programs, pattern):
    frames = None
    for name, target, peer_name, prepare in CASES:
        if not re.search(pattern, name):
            continue
        if frames is None:
            frames = stack()
        peer_ms = milliseconds(prepare(frames))
        ours_ms = alone_ms(programs / "bench_HxAlignLib_extendedfocus", name)
        yield figure_row(name, peer_name, ours_ms, peer_ms, target)
