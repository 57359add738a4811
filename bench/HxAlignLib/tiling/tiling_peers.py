"""The tiling against numpy, scipy and OpenCV, on one thread.

Our figures come from the benchmark program, the peers' from this process, in the same run, on
tiles cut the same way from the same noise.
"""

import re

import cv2
import numpy as np
import scipy.fft
from scipy import ndimage
from whole_process import alone_ms, figure_row, milliseconds

SIDE = 512
CUT_OVERLAP = 50
COMPOSED_OVERLAP = 51
GRID = 10


def picture(width, height):
    y, x = np.mgrid[0:height, 0:width].astype(np.uint32)
    h = (x * np.uint32(73856093)) ^ (y * np.uint32(19349663))
    h ^= h >> np.uint32(13)
    h *= np.uint32(0x5BD1E995)
    h ^= h >> np.uint32(15)
    return (h & np.uint32(0xFF)).astype(np.uint8)


def tiles(overlap):
    step = SIDE - overlap
    whole = picture(step * (GRID - 1) + SIDE, step * (GRID - 1) + SIDE)
    return [
        ((c * step, r * step), whole[r * step : r * step + SIDE, c * step : c * step + SIDE])
        for r in range(GRID)
        for c in range(GRID)
    ]


def strips(mosaic):
    """The bands that the tiling correlates: the overlap rounded up to a power of two across the
    edge, the largest power of two within the tile along it, centred."""
    across = 1 << (CUT_OVERLAP - 1).bit_length()
    band = 1 << (SIDE.bit_length() - 1)
    start = (SIDE - band) // 2
    for k, (_, tile) in enumerate(mosaic):
        if k % GRID != GRID - 1:
            right = mosaic[k + 1][1]
            yield tile[start : start + band, -across:], right[start : start + band, :across]
        if k < GRID * (GRID - 1):
            below = mosaic[k + GRID][1]
            yield tile[-across:, start : start + band], below[:across, start : start + band]


def overlap_counts(shape):
    """How many pixels two zero-padded images of `shape` share at each cyclic lag."""
    counts = []
    for n in shape:
        lag = np.arange(2 * n)
        counts.append(np.where(lag < n, n - lag, lag - n).astype(np.float32))
    return np.outer(counts[0], counts[1])


def correlate_pairs(mosaic):
    pairs = list(strips(mosaic))

    def work():
        for a, b in pairs:
            a, b = (ndimage.laplace(s.astype(np.float32)) for s in (a, b))
            a -= a.mean()
            b -= b.mean()
            shape = (2 * a.shape[0], 2 * a.shape[1])
            product = scipy.fft.rfft2(a, s=shape) * np.conj(scipy.fft.rfft2(b, s=shape))
            correlation = scipy.fft.irfft2(product, s=shape)
            correlation /= np.maximum(overlap_counts(a.shape), 0.1 * a.size)
            np.unravel_index(np.argmax(correlation), shape)

    return work


def phase_correlate_pairs(mosaic):
    pairs = [(a.astype(np.float64), b.astype(np.float64)) for a, b in strips(mosaic)]
    return lambda: [cv2.phaseCorrelate(a, b) for a, b in pairs]


def mosaic_of_fifths():
    """10 x 10 tiles of 512 x 512 cut from one picture, neighbours overlapping by a fifth."""
    overlap = SIDE // 5
    step = SIDE - overlap
    whole = picture(step * (GRID - 1) + SIDE, step * (GRID - 1) + SIDE)
    return overlap, [
        ((c * step, r * step), whole[r * step : r * step + SIDE, c * step : c * step + SIDE])
        for r in range(GRID)
        for c in range(GRID)
    ]


def tile_like_opencv(overlap, mosaic):
    """Phase correlation of the overlapping strips of every neighbour pair, in floats, each tile
    placed by the pair with the one to its left, or above in the first column, and the mosaic
    pasted."""
    step = SIDE - overlap
    pairs = []
    for k, (_, tile) in enumerate(mosaic):
        if k % GRID != GRID - 1:
            right = mosaic[k + 1][1]
            pairs.append((k, k + 1, tile[:, -overlap:], right[:, :overlap]))
        if k < GRID * (GRID - 1):
            below = mosaic[k + GRID][1]
            pairs.append((k, k + GRID, tile[-overlap:, :], below[:overlap, :]))
    pairs = [(i, j, a.astype(np.float32), b.astype(np.float32)) for i, j, a, b in pairs]

    def work():
        shifts = {(i, j): cv2.phaseCorrelate(a, b)[0] for i, j, a, b in pairs}
        places = np.zeros((GRID * GRID, 2))
        for k in range(1, GRID * GRID):
            before = k - 1 if k % GRID else k - GRID
            dx, dy = shifts[(before, k)]
            places[k] = places[before] + ((step - dx, -dy) if k % GRID else (-dx, step - dy))
        places = np.round(places - places.min(axis=0)).astype(int)
        width, height = places.max(axis=0) + SIDE
        composed = np.zeros((height, width), np.uint8)
        for (x, y), (_, tile) in zip(places, mosaic):
            composed[y : y + SIDE, x : x + SIDE] = tile
        return composed

    return work


def paste(mosaic):
    extent = (GRID - 1) * (SIDE - COMPOSED_OVERLAP) + SIDE

    def work():
        composed = np.zeros((extent, extent), np.uint8)
        for (x, y), tile in mosaic:
            composed[y : y + SIDE, x : x + SIDE] = tile

    return work


def weights(o, dx, dy):
    """The blend weight of the earlier tile at every pixel of overlap `o` (left, top, right,
    bottom), by the line through it along the centres' offset (dx, dy)."""
    width, height = o[2] - o[0], o[3] - o[1]
    r, c = np.mgrid[0 : height + 1, 0 : width + 1].astype(np.float64)
    if dx == 0 and dy == 0:
        return np.full(r.shape, 128, np.int32)
    far = np.full(r.shape, 100000.0)
    s = dy / dx if dx else 0.0
    t = dx / dy if dy else 0.0
    p1 = (np.zeros_like(r), np.trunc(r - c * s) if dx else far)
    p2 = (np.full_like(r, width), np.trunc(r + (width - c) * s) if dx else far)
    p3 = (np.trunc(c - r * t) if dy else far, np.zeros_like(r))
    p4 = (np.trunc(c + (height - r) * t) if dy else far, np.full_like(r, height))

    def nearer(first, second):
        d1 = (first[0] - c) ** 2 + (first[1] - r) ** 2
        d2 = (second[0] - c) ** 2 + (second[1] - r) ** 2
        keep = d2 <= d1
        return np.where(keep, second[0], first[0]), np.where(keep, second[1], first[1])

    nk = nearer(p1 if dx > 0 else p2, p3 if dy > 0 else p4)
    nj = nearer(p2 if dx > 0 else p1, p4 if dy > 0 else p3)
    length = np.hypot(nk[0] - nj[0], nk[1] - nj[1])
    distance = np.hypot(c - nk[0], r - nk[1])
    ramp = np.trunc(distance * 255.0 / np.where(length > 0, length, 1.0))
    return np.where(length > 0, np.clip(ramp, 0, 255), 0).astype(np.int32)


def blend(mosaic):
    extent = (GRID - 1) * (SIDE - COMPOSED_OVERLAP) + SIDE
    rects = [(x, y, x + SIDE - 1, y + SIDE - 1) for (x, y), _ in mosaic]

    def work():
        composed = np.zeros((extent, extent), np.uint8)
        for k, (_, tile) in enumerate(mosaic):
            own = tile.copy()
            rk = rects[k]
            for rj in rects[:k]:
                o = (max(rk[0], rj[0]), max(rk[1], rj[1]), min(rk[2], rj[2]), min(rk[3], rj[3]))
                if o[0] >= o[2] or o[1] >= o[3]:
                    continue
                dx = int((rj[0] + rj[2]) / 2) - int((rk[0] + rk[2]) / 2)
                dy = int((rj[1] + rj[3]) / 2) - int((rk[1] + rk[3]) / 2)
                w = weights(o, dx, dy)
                a = composed[o[1] : o[3] + 1, o[0] : o[2] + 1].astype(np.int32)
                inside = own[o[1] - rk[1] : o[3] + 1 - rk[1], o[0] - rk[0] : o[2] + 1 - rk[0]]
                inside[...] = (w * a + (255 - w) * inside) // 255
            composed[rk[1] : rk[3] + 1, rk[0] : rk[2] + 1] = own

    return work


# Our benchmark, the most that our time may be as a multiple of the peer's, the peer, the
# overlap of its tiles and its work.
CASES = [
    ("AloneCalculateTiling", 1.5, "numpy/scipy padded rfft2", CUT_OVERLAP, correlate_pairs),
    ("AloneCalculateTiling", None, "cv2.phaseCorrelate", CUT_OVERLAP, phase_correlate_pairs),
    ("AloneTiledImageNone", 2.0, "numpy pasting", COMPOSED_OVERLAP, paste),
    ("AloneTiledImageGradient", 1.0, "numpy blend of each overlap", COMPOSED_OVERLAP, blend),
]


def figures(programs, pattern):
    cv2.setNumThreads(1)
    mosaics = {}
    measured = {}
    for name, target, peer_name, overlap, prepare in CASES:
        if not re.search(pattern, name):
            continue
        if overlap not in mosaics:
            mosaics[overlap] = tiles(overlap)
        peer_ms = min(milliseconds(prepare(mosaics[overlap])) for _ in range(3))
        if name not in measured:
            measured[name] = alone_ms(programs / "bench_HxAlignLib_tiling", name)
        ours_ms = measured[name]
        yield figure_row(name, peer_name, ours_ms, peer_ms, target)
