"""Extended focus against a numpy and scipy script with the same focus measure and a plain
per-pixel maximum, on one thread.

Our side is a benchmark of the focus program that runs alone; the peer is timed here, on a stack
made the same way.
"""

import re

import cv2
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


def banded_stack(seed=1):
    """One texture, each frame sharp in its own band of rows and blurred with a Gaussian of
    sigma 4 elsewhere."""
    texture = np.random.default_rng(seed).integers(0, 256, (SIDE, SIDE), np.uint8)
    frames = np.repeat(cv2.GaussianBlur(texture, (0, 0), 4)[np.newaxis], FRAMES, axis=0)
    band = SIDE // FRAMES
    for k in range(FRAMES):
        frames[k, k * band : (k + 1) * band] = texture[k * band : (k + 1) * band]
    return frames


def focus_like_opencv(frames, fraction=0.5):
    """The library's default work: the 3 x 3 variance spread by the cross, the frame of the
    greatest at each pixel, and the pixels of the weakest share, by their best variance, given the
    frame of the nearest other pixel."""
    cross = cv2.getStructuringElement(cv2.MORPH_CROSS, (3, 3))

    def work():
        best = chosen = None
        for k, frame in enumerate(frames):
            f = frame.astype(np.float32)
            mean = cv2.blur(f, (3, 3))
            spread = cv2.dilate(cv2.blur(f * f, (3, 3)) - mean * mean, cross)
            if best is None:
                best, chosen = spread, np.zeros(spread.shape, np.int32)
            else:
                better = spread > best
                best = np.where(better, spread, best)
                chosen[better] = k
        counts, edges = np.histogram(best, 1000)
        threshold = edges[np.searchsorted(np.cumsum(counts), fraction * best.size)]
        low = best < threshold
        _, labels = cv2.distanceTransformWithLabels(
            low.astype(np.uint8), cv2.DIST_L2, 3, labelType=cv2.DIST_LABEL_PIXEL
        )
        chosen = np.concatenate(([0], chosen[~low]))[labels]
        return np.take_along_axis(frames, chosen[np.newaxis], axis=0)

    return work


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
