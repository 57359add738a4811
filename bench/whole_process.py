"""hx as a whole process against Python's usual tools, on one thread.

The peer's time is that of its calls alone: starting Python and importing the modules is free.
"""

import re
import resource
import subprocess
import tempfile
from pathlib import Path

import cv2
import numpy as np
import tifffile
from skimage import measure

ROUNDS = 3
AREA_AND_CENTROID = "mRgnArea,mRgnPixelCentroidX,mRgnPixelCentroidY"

random = np.random.default_rng(1)


def photograph(side=4096):
    coarse = random.integers(0, 240, (side // 32, side // 32, 3), np.uint8)
    smooth = cv2.resize(coarse, (side, side), interpolation=cv2.INTER_LINEAR)
    return smooth + random.integers(0, 8, smooth.shape, np.uint8)


def discs(side, count):
    image = np.zeros((side, side), np.uint8)
    per_row = round(count**0.5)
    cell = side // per_row
    for y, x in np.ndindex(per_row, per_row):
        centre = (x * cell + cell // 2, y * cell + cell // 2)
        cv2.circle(image, centre, int(random.integers(4, cell // 2 - 1)), 200, cv2.FILLED)
    return image


def dump_picture(name):
    def prepare(folder):
        file = str(folder / name)
        cv2.imwrite(file, photograph())
        return ["dump", file, "/dev/null"], lambda: cv2.imread(file, cv2.IMREAD_UNCHANGED)

    return prepare


def dump_stack(frames, side):
    def prepare(folder):
        file = folder / "stack.tif"
        stack = random.integers(0, 4096, (frames, side, side), np.uint16)
        tifffile.imwrite(file, stack, photometric="minisblack", metadata=None)
        return ["dump", file, "/dev/null"], lambda: tifffile.imread(file, maxworkers=1)

    return prepare


def measure_like_opencv(folder):
    file = folder / "discs.tif"
    tifffile.imwrite(file, discs(12800, 100_000))

    def peer():
        image = cv2.imread(str(file), cv2.IMREAD_UNCHANGED)
        cv2.connectedComponentsWithStats(cv2.inRange(image, 100, 255), connectivity=4)

    return ["measure", file, "--range", "100:255", "--measures", AREA_AND_CENTROID], peer


def measure_like_scikit_image(folder):
    file = folder / "discs.tif"
    image = discs(4096, 10_000)
    tifffile.imwrite(file, image)
    names = AREA_AND_CENTROID + ",mRgnPerimeter,mRgnMajorAxis,mRgnDensity"
    properties = ("area", "centroid", "perimeter", "axis_major_length", "intensity_mean")

    def peer():
        measure.regionprops_table(measure.label(image >= 100, connectivity=1), image, properties)

    return ["measure", file, "--range", "100:255", "--measures", names], peer


TWO_CHANNELS = (
    "[Version Info]\r\n[Intensity Mapping]\r\n"
    "Map Ch0: Range=    0 to 4095\r\nMap Ch1: Range=    0 to 4095\r\n"
)


def read_set_frames(pages, side):
    """Every frame of a described set of two channels, in a seeded random order."""

    def prepare(folder):
        file = folder / "set.tif"
        stack = random.integers(0, 4096, (pages, side, side), np.uint16)
        tifffile.imwrite(file, stack, photometric="minisblack", description=TWO_CHANNELS,
                         metadata=None)
        order = random.permutation(pages)
        (folder / "order.txt").write_text("\n".join(map(str, order)))

        def peer():
            with tifffile.TiffFile(file) as tiff:
                for page in order:
                    tiff.pages[int(page)].asarray()

        return ["tif_set_frames", file, folder / "order.txt"], peer

    return prepare


CASES = [
    ("HxDumpLzwTiff", 1, "OpenCV imread", dump_picture("picture.tif")),
    ("HxDumpPng", 1, "OpenCV imread", dump_picture("picture.png")),
    ("HxDumpJpeg", 1, "OpenCV imread", dump_picture("picture.jpg")),
    ("HxDumpStack", 1, "tifffile", dump_stack(200, 1024)),
    ("HxDumpManyPages", 1, "tifffile", dump_stack(20_000, 64)),
    ("HxMeasureAreaAndCentroid", 0.5, "OpenCV imread and labelling", measure_like_opencv),
    ("HxMeasureFiveProperties", 0.1, "scikit-image", measure_like_scikit_image),
    ("HxReadSetFrames", 1, "tifffile pages in that order", read_set_frames(10_000, 64)),
]

# The programs that are not hx, named by the first argument.
OTHER_PROGRAMS = {"tif_set_frames"}


def milliseconds(work):
    """Processor time, in this process and in those that it runs."""

    def clock():
        usages = map(resource.getrusage, (resource.RUSAGE_SELF, resource.RUSAGE_CHILDREN))
        return sum(usage.ru_utime + usage.ru_stime for usage in usages)

    start = clock()
    work()
    return (clock() - start) * 1000


def figures(programs, pattern):
    cv2.setNumThreads(1)
    for name, target, peer_name, prepare in CASES:
        if not re.search(pattern, name):
            continue
        with tempfile.TemporaryDirectory() as folder:
            arguments, peer = prepare(Path(folder))
            program = arguments.pop(0) if arguments[0] in OTHER_PROGRAMS else "hx"
            command = [programs / program, *arguments]

            def ours():
                quiet = subprocess.DEVNULL
                subprocess.run(command, stdout=quiet, stderr=quiet, check=True)

            rounds = [(milliseconds(ours), milliseconds(peer)) for _ in range(ROUNDS)]
        ours_ms, peer_ms = map(min, zip(*rounds))
        yield {
            "name": name,
            "label": peer_name,
            "ours_ms": ours_ms,
            "peer_ms": peer_ms,
            "ratio": ours_ms / peer_ms,
            "target": target,
        }
