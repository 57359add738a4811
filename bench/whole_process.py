"""hx as a whole process against Python's usual tools, on one thread.

The peer's time is that of its calls alone: starting Python and importing the modules is free.
"""

import json
import re
import resource
import subprocess
import sys
import tempfile
from pathlib import Path

import cv2
import numpy as np
import openslide
import tifffile
from hyperspy.io_plugins.digital_micrograph import file_reader as read_dm
from scipy import ndimage
from skimage import measure, registration

ROUNDS = 5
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


def read_tiff_series(file):
    tifffile.imread(file, series=0, maxworkers=1)


def dump_whole_set(write, read=read_tiff_series):
    """Every plane of a set of 2 channels x 10 Z x 10 time points of 1024 x 1024, 16 bits,
    uncompressed, against the peer's read of the same planes, and in memory against hx's read of
    the file as a stack."""

    def prepare(folder):
        file = write(folder, random.integers(0, 4096, (10, 2, 10, 1024, 1024), np.uint16))

        def peer():
            read(file)

        stack = ["dump", file, "/dev/null"]
        return [*stack, "--set", "0"], peer, stack

    return prepare


def write_ome_set(folder, planes):
    file = folder / "cells.ome.tif"
    tifffile.imwrite(file, planes, metadata={"axes": "TCZYX"})
    return file


def dimension_header(z, times):
    """The binary record of a described set's axes: X, Y, Z and time, each a name, a size, a step
    and a unit at 284 + 100 k."""
    record = bytearray(1456)
    for k, (name, size) in enumerate((("X", 1024), ("Y", 1024), ("Z", z), ("T", times))):
        at = 284 + 100 * k
        record[at : at + 16] = name.encode().ljust(16, b"\0")
        record[at + 16 : at + 20] = size.to_bytes(4, "little")
        record[at + 28 : at + 36] = np.float64(1.0).tobytes()
    return bytes(record)


def write_described_set(folder, planes):
    """The planes channel by channel, each channel's by time point and Z."""
    file = folder / "cells.tif"
    pages = planes.transpose(1, 0, 2, 3, 4).reshape(-1, *planes.shape[-2:])
    header = (34361, "B", 1456, dimension_header(planes.shape[2], planes.shape[0]), False)
    tifffile.imwrite(file, pages, photometric="minisblack", description=TWO_CHANNELS,
                     metadata=None, extratags=[header])
    return file


DV_HEADER_BYTES = 1024
# Each section's record in the extended header: integers, then floats, as microscopes write them.
DV_SECTION_INTEGERS, DV_SECTION_FLOATS = 8, 32


def write_dv_set(folder, planes):
    """A DeltaVision file of unsigned 16-bit planes, Z fastest, then time, then wavelength."""
    times, waves, zs, height, width = planes.shape
    sections = times * waves * zs
    extended = sections * (DV_SECTION_INTEGERS + DV_SECTION_FLOATS) * 4
    header = bytearray(DV_HEADER_BYTES)
    header[0:16] = np.array([width, height, sections, 6], "<i4").tobytes()
    header[40:52] = np.array([0.1, 0.1, 0.3], "<f4").tobytes()
    header[92:96] = np.uint32(extended).tobytes()
    header[96:98] = np.uint16(0xC0A0).tobytes()
    header[128:132] = np.array([DV_SECTION_INTEGERS, DV_SECTION_FLOATS], "<i2").tobytes()
    header[180:182] = np.int16(times).tobytes()
    header[196:202] = np.array([waves, 525, 605], "<i2").tobytes()
    file = folder / "cells.dv"
    with open(file, "wb") as out:
        out.write(header)
        out.write(bytes(extended))
        out.write(planes.transpose(1, 0, 2, 3, 4).tobytes())
    return file


def read_dv_planes(file):
    with open(file, "rb") as dv:
        header = np.frombuffer(dv.read(DV_HEADER_BYTES), np.uint8)
        width, height, sections = header[:12].view("<i4")
        dv.seek(int(header[92:96].view("<u4")[0]), 1)
        np.fromfile(dv, np.uint16).reshape(sections, height, width)


def dump_ome_plane(folder):
    """One plane of a 4-D OME-TIFF: time 1, channel 1, Z 2 of 2 x 2 x 4 planes of 2048 x 2048."""
    file = folder / "cells.ome.tif"
    times, channels, planes = 2, 2, 4
    stack = random.integers(0, 4096, (times, channels, planes, 2048, 2048), np.uint16)
    tifffile.imwrite(file, stack, metadata={"axes": "TCZYX"})
    page = (1 * channels + 1) * planes + 2

    def peer():
        with tifffile.TiffFile(file) as tiff:
            tiff.pages[page].asarray()

    return ["dump", file, "/dev/null", "--time", "1", "--channel", "1", "--z", "2"], peer


SLIDE_SIDE = 8192


def write_slide(file):
    """An Aperio-style pyramid of RGB tiles: the full size, a half and an eighth."""
    picture = photograph(SLIDE_SIDE)
    heading = f"Aperio Image Library v10.0.0\n{SLIDE_SIDE}x{SLIDE_SIDE} [0,0 {SLIDE_SIDE}x{SLIDE_SIDE}]"
    with tifffile.TiffWriter(file, bigtiff=True) as tiff:
        for level, factor in enumerate((1, 2, 8)):
            side = SLIDE_SIDE // factor
            level_picture = picture if factor == 1 else cv2.resize(picture, (side, side))
            description = f"{heading} (256x256) RAW/RGB|AppMag = 20|MPP = 0.5"
            if level:
                description = f"{heading} -> {side}x{side} RAW/RGB"
            tiff.write(level_picture, tile=(256, 256), photometric="rgb", description=description,
                       metadata=None)


def dump_slide_region(level):
    """A region of 2048 x 2048 pixels of a level, from 512, 512 of the level."""

    def prepare(folder):
        file = folder / "slide.svs"
        write_slide(file)
        factor = 2**level

        def peer():
            with openslide.OpenSlide(str(file)) as slide:
                slide.read_region((512 * factor, 512 * factor), level, (2048, 2048))

        region = ["--level", str(level), "--region", "512,512,2048,2048"]
        return ["dump", file, "/dev/null", *region], peer

    return prepare


def dump_dm3(folder):
    """The sample of two signals, whose first is a 512 x 512 image of 16 bits."""
    sample = Path(__file__).resolve().parents[2] / "shared" / "samples" / "dm" / "multi-signal.dm3"
    if not sample.exists():
        return None
    return ["dump", sample, "/dev/null", "--set", "0"], lambda: read_dm(str(sample))


def drifting_stack(frames, side):
    """Frames of one texture, each moved a few pixels further than the one before."""
    texture = cv2.GaussianBlur(random.random((side + 64, side + 64)).astype(np.float32), (0, 0), 2)
    return np.stack([
        (texture[k % 32:k % 32 + side, (2 * k) % 32:(2 * k) % 32 + side] * 255).astype(np.uint8)
        for k in range(frames)
    ])


def align_like_scikit_image(folder):
    file = folder / "drift.tif"
    stack = drifting_stack(100, 512)
    tifffile.imwrite(file, stack, metadata=None)

    def peer():
        for k in range(1, len(stack)):
            shift, _, _ = registration.phase_cross_correlation(stack[k - 1], stack[k])
            ndimage.shift(stack[k], shift, order=0)

    arguments = ["align", file, folder / "aligned.tif", "--no-rotation", "--no-scale", "--force"]
    return arguments, peer


def focus_like_numpy(folder):
    from HxAlignLib.extendedfocus import focus_peers

    file = folder / "stack.tif"
    frames = focus_peers.stack()
    tifffile.imwrite(file, frames, metadata=None)
    return ["focus", file, folder / "sharp.tif", "--force"], focus_peers.focus_by_variance(frames)


def focus_like_opencv(folder):
    from HxAlignLib.extendedfocus import focus_peers

    file = folder / "bands.tif"
    frames = focus_peers.banded_stack()
    tifffile.imwrite(file, frames, metadata=None)
    return ["focus", file, folder / "sharp.tif", "--force"], focus_peers.focus_like_opencv(frames)


def tile_like_opencv(folder):
    from HxAlignLib.tiling import tiling_peers

    overlap, mosaic = tiling_peers.mosaic_of_fifths()
    tiles = folder / "tiles"
    tiles.mkdir()
    for k, (_, tile) in enumerate(mosaic):
        tifffile.imwrite(tiles / f"tile{k:03d}.tif", tile)
    arguments = ["tile", tiles, folder / "mosaic.tif", "--columns", "10", "--overlap", "20",
                 "--force"]
    return arguments, tiling_peers.tile_like_opencv(overlap, mosaic)


CASES = [
    ("HxDumpLzwTiff", 1, "OpenCV imread", dump_picture("picture.tif")),
    ("HxDumpPng", 1, "OpenCV imread", dump_picture("picture.png")),
    ("HxDumpJpeg", 1, "OpenCV imread", dump_picture("picture.jpg")),
    ("HxDumpStack", 1, "tifffile", dump_stack(200, 1024)),
    ("HxDumpManyPages", 1, "tifffile", dump_stack(20_000, 64)),
    ("HxMeasureAreaAndCentroid", 0.5, "OpenCV imread and labelling", measure_like_opencv),
    ("HxMeasureFiveProperties", 0.1, "scikit-image", measure_like_scikit_image),
    ("HxReadSetFrames", 1, "tifffile pages in that order", read_set_frames(10_000, 64)),
    ("HxDumpOmePlane", 1, "tifffile page asarray", dump_ome_plane),
    ("HxDumpOmeSet", 0.9, "tifffile imread of the series", dump_whole_set(write_ome_set)),
    ("HxDumpDescribedSet", 0.9, "tifffile imread of the pages",
     dump_whole_set(write_described_set)),
    ("HxDumpDvSet", 0.9, "numpy fromfile of the planes",
     dump_whole_set(write_dv_set, read_dv_planes)),
    ("HxDumpSlideRegion", 1, "openslide read_region", dump_slide_region(0)),
    ("HxDumpSlideRegionOfALevel", 1, "openslide read_region", dump_slide_region(1)),
    ("HxDumpDm3", 1, "hyperspy DM reader", dump_dm3),
    ("HxAlign", 1, "scikit-image phase correlation and scipy shift", align_like_scikit_image),
    ("HxFocus", 1, "numpy/scipy variance argmax", focus_like_numpy),
    ("HxFocusBands", 0.8, "OpenCV variance and nearest labels", focus_like_opencv),
    ("HxTile", 0.8, "OpenCV phaseCorrelate of the strips", tile_like_opencv),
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


MEMORY_SLACK_MB = 5


def peak_mb(command):
    """The largest resident memory of a process that runs the command, started by a small one:
    a process forked from this one would count this one's pages until it runs the command."""
    with tempfile.NamedTemporaryFile("r") as report:
        quiet = subprocess.DEVNULL
        timed = ["/usr/bin/time", "-f", "%M", "-o", report.name, *map(str, command)]
        subprocess.run(timed, stdout=quiet, stderr=quiet, check=True)
        return int(report.read().split()[-1]) / 1024


def figure_row(name, label, ours_ms, peer_ms, target=None):
    """A row of the table: our time beside the peer's and, where there is one, the target."""
    row = {"name": name, "label": label, "ours_ms": ours_ms, "peer_ms": peer_ms,
           "ratio": ours_ms / peer_ms}
    return row | ({"target": target} if target is not None else {})


def alone_ms(program, name):
    """Our time of the benchmark `name`, which the program runs alone, with no peer beside it."""
    command = [program, f"--benchmark_filter=^{re.escape(name)}(/|$)", "--benchmark_format=json"]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{program.name} failed:\n{result.stderr}")
    return json.loads(result.stdout)["benchmarks"][0]["ours_ms"]


def figures(programs, pattern):
    cv2.setNumThreads(1)
    for name, target, peer_name, prepare in CASES:
        if not re.search(pattern, name):
            continue
        with tempfile.TemporaryDirectory() as folder:
            prepared = prepare(Path(folder))
            if prepared is None:
                continue
            arguments, peer, *beside = prepared
            program = arguments.pop(0) if arguments[0] in OTHER_PROGRAMS else "hx"
            command = [programs / program, *arguments]

            def ours():
                quiet = subprocess.DEVNULL
                subprocess.run(command, stdout=quiet, stderr=quiet, check=True)

            rounds = [(milliseconds(ours), milliseconds(peer)) for _ in range(ROUNDS)]
            # Of a row with a command beside it, the peak stays within a few MB of that one's.
            peaks = {}
            if beside:
                peaks = {"peak_mb": peak_mb(command),
                         "target_mb": peak_mb([programs / "hx", *beside[0]]) + MEMORY_SLACK_MB}
        ours_ms, peer_ms = map(min, zip(*rounds))
        yield figure_row(name, peer_name, ours_ms, peer_ms, target) | peaks
