"""The alignment against numpy, scipy and scikit-image, on one thread.

Our figures come from the benchmark program, the peers' from this process, in the same run. The
peers get frames made the same way: smooth noise with bright blobs, turned and shifted.
"""

import json
import re
import subprocess
import time

import cv2
import numpy as np
import scipy.fft
from scipy import ndimage
from skimage.color import rgb2gray
from skimage.registration import phase_cross_correlation
from skimage.transform import warp_polar
from whole_process import figure_row

ROUNDS = 5

random = np.random.default_rng(7)


def scene(side, dtype):
    coarse = random.uniform(20, 120, (side // 16 + 2, side // 16 + 2)).astype(np.float32)
    image = cv2.resize(coarse, (side + 32, side + 32), interpolation=cv2.INTER_CUBIC)
    for _ in range(side // 8):
        centre = tuple(int(c) for c in random.integers(0, side + 32, 2))
        cv2.circle(image, centre, int(random.integers(2, side // 40 + 4)), 110.0, cv2.FILLED)
    return cv2.GaussianBlur(image, (0, 0), 2.0).astype(dtype)


def frame(image, side, k, turn):
    centre = (image.shape[1] * 0.5, image.shape[0] * 0.5)
    matrix = cv2.getRotationMatrix2D(centre, 3.0 * k if turn else 0.0, 1 + 0.02 * k if turn else 1)
    matrix[:, 2] += (5 * k - 16, -3 * k - 16)
    return cv2.warpAffine(image, matrix, (side, side), flags=cv2.INTER_LINEAR,
                          borderMode=cv2.BORDER_REFLECT)


def pair(side, turn=False):
    image = scene(side, np.uint8)
    return frame(image, side, 0, turn), frame(image, side, 1, turn)


def shifts_by_scipy(a, b):
    product = scipy.fft.rfft2(a) * np.conj(scipy.fft.rfft2(b))
    correlation = scipy.fft.irfft2(product, s=a.shape)
    return np.unravel_index(np.argmax(correlation), correlation.shape)


def colour_stack(side, frames):
    image = np.dstack([scene(side, np.uint8) for _ in range(3)])
    return [frame(image, side, k, False) for k in range(frames)]


def colour_stack_by_scikit_image(stack):
    """Each frame's luminance, as scikit-image weighs the channels, correlated with the one
    before by the phase of their spectra."""
    grey = [rgb2gray(image) for image in stack]
    return [phase_cross_correlation(a, b, upsample_factor=1) for a, b in zip(grey, grey[1:])]


def shifts_by_scikit_image(a, b):
    return phase_cross_correlation(a, b, upsample_factor=1, normalization=None)


def turns_by_scikit_image(a, b):
    """The usual recipe: windowed magnitude spectra in log-polar form give the turn and the scale,
    then the second frame is turned back and the shift found."""
    window = np.outer(np.hanning(a.shape[0]), np.hanning(a.shape[1]))
    spectra = [np.abs(np.fft.fftshift(np.fft.fft2(image * window))) for image in (a, b)]
    radius = a.shape[0] // 2
    polar = [warp_polar(s, radius=radius, output_shape=(512, 512), scaling="log", order=1)
             for s in spectra]
    (turn, log_scale), _, _ = phase_cross_correlation(polar[0], polar[1], normalization=None)
    angle = np.deg2rad(turn * 360 / 512)
    scale = np.exp(log_scale * np.log(radius) / 512)
    matrix = np.array([[np.cos(angle), -np.sin(angle)], [np.sin(angle), np.cos(angle)]]) / scale
    centre = (np.array(a.shape) - 1) / 2
    back = ndimage.affine_transform(b.astype(np.float32), matrix,
                                    offset=centre - matrix @ centre, order=1)
    return phase_cross_correlation(a, back, normalization=None)


def turn_frames(dtype):
    image = frame(scene(2048, dtype), 2048, 0, False)
    angle = 0.05
    matrix = np.array([[np.cos(angle), np.sin(angle)], [-np.sin(angle), np.cos(angle)]])
    centre = (np.array(image.shape) - 1) / 2

    def peer():
        for _ in range(3):
            ndimage.affine_transform(image, matrix, offset=centre - matrix @ centre, order=1,
                                     mode="grid-constant", cval=0)

    return peer


def colour_stack_peer(side, frames):
    stack = colour_stack(side, frames)
    return lambda: colour_stack_by_scikit_image(stack)


def pair_peer(work, side, turn=False):
    a, b = pair(side, turn)
    return lambda: work(a, b)


CASES = [
    ("AlignPairOfShiftsBesideScikitImage", "AlignPairOfShifts", 1.25, "scikit-image phase correlation",
     lambda: pair_peer(shifts_by_scikit_image, 512)),
    ("AlignColourStackBesideScikitImage", "AlignColourStack", 1.25,
     "scikit-image phase correlation of the luminance",
     lambda: colour_stack_peer(512, 8)),
    ("AlignPairOfShiftsBesideScipy", "AlignPairOfShifts", 5, "scipy.fft rfft2 correlation",
     lambda: pair_peer(shifts_by_scipy, 512)),
    ("AlignPairWithTurnsBesideScikitImage", "AlignPairWithTurns", 0.5, "scikit-image log-polar recipe",
     lambda: pair_peer(turns_by_scikit_image, 512, turn=True)),
    ("TurnFrames8BitBesideScipy", "TurnFrames/1", 0.3, "scipy.ndimage affine_transform",
     lambda: turn_frames(np.uint8)),
    ("TurnFramesFloatBesideScipy", "TurnFrames/5", 0.3, "scipy.ndimage affine_transform",
     lambda: turn_frames(np.float32)),
]


def milliseconds(work):
    best = float("inf")
    for _ in range(ROUNDS):
        start = time.process_time()
        work()
        best = min(best, (time.process_time() - start) * 1000)
    return best


def ours(programs, benchmark):
    command = [programs / "bench_HxAlignLib", f"--benchmark_filter=^{benchmark}",
               "--benchmark_format=json"]
    result = subprocess.run(command, capture_output=True, text=True, check=True)
    return json.loads(result.stdout)["benchmarks"][0]["ours_ms"]


def figures(programs, pattern):
    cv2.setNumThreads(1)
    for name, benchmark, target, peer_name, prepare in CASES:
        if not re.search(pattern, name):
            continue
        ours_ms = ours(programs, benchmark)
        peer_ms = milliseconds(prepare())
        yield figure_row(name, peer_name, ours_ms, peer_ms, target)
