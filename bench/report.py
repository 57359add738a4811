"""Runs the benchmarks whose names match a pattern and prints their figures as one table.

Usage: report.py FOLDER_OF_PROGRAMS PATTERN
"""

import itertools
import json
import re
import subprocess
import sys
from pathlib import Path

import whole_process
from HxAlignLib import alignment_peers
from HxAlignLib.extendedfocus import focus_peers
from HxAlignLib.tiling import tiling_peers
from host.operators import operator_peers

NAME_WIDTH = 42
PEER_WIDTH = 28
NUMBERS = {
    "ours_ms": ("ours, ms", ".1f"),
    "peer_ms": ("peer, ms", ".1f"),
    "ratio": ("ratio", ".2f"),
    "target": ("target", "g"),
    "peak_mb": ("peak, MB", ".0f"),
    "target_mb": ("limit, MB", ".0f"),
}
LONGEST_FAMILY = 10


def misses(figures):
    return any(
        figures.get(figure, 0) > figures.get(target, float("inf"))
        for figure, target in (("ratio", "target"), ("peak_mb", "target_mb"))
    )


def abridged(family):
    """Of a benchmark that runs for many arguments: the median, the worst and any other miss."""
    if len(family) <= LONGEST_FAMILY:
        return family
    *others, worst = sorted(family, key=lambda figures: figures["ratio"])

    def titled(figures, title):
        return figures | {"name": f"{figures['name']}, {title} of {len(family)}"}

    median = others[len(family) // 2]
    return [titled(median, "median"), *filter(misses, others), titled(worst, "worst")]


def run_benchmarks(program, pattern, *options):
    command = [program, f"--benchmark_filter={pattern}", *options]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{program.name} failed:\n{result.stderr}")
    return result.stdout


def row_figures(program, pattern):
    """Each benchmark in a process of its own: what an earlier one leaves behind, such as the
    threshold above which the allocator maps a block of its own, which rises with the largest
    block freed, would otherwise change where the next one's memory lies, and so its time."""
    names = run_benchmarks(program, pattern, "--benchmark_list_tests").split()
    # Their peers run in Python, and operator_peers reports them.
    for name in filter(lambda name: not name.startswith("Alone"), names):
        output = run_benchmarks(program, f"^{re.escape(name)}$", "--benchmark_format=json")
        yield from json.loads(output or "{}").get("benchmarks", [])


def library_figures(programs, pattern):
    for program in sorted(programs.glob("bench_*")):
        results = list(row_figures(program, pattern))
        for figures in results:
            figures["name"] = re.sub(r"/(iterations:\d+|manual_time)", "", figures["name"])
        for _, family in itertools.groupby(results, lambda figures: figures["name"].split("/")[0]):
            yield from abridged(list(family))


def print_row(name, peer, numbers, remark):
    cells = [name.ljust(NAME_WIDTH), peer.ljust(PEER_WIDTH)]
    cells += [cell.rjust(len(heading)) for cell, (heading, _) in zip(numbers, NUMBERS.values())]
    print("| " + " | ".join(cells) + f" | {remark:<6} |", flush=True)


def main(programs, pattern):
    print_row("benchmark", "peer", [heading for heading, _ in NUMBERS.values()], "")
    print_row("---", "---", ["---:"] * len(NUMBERS), "---")
    for source in (
        library_figures,
        operator_peers.figures,
        whole_process.figures,
        alignment_peers.figures,
        focus_peers.figures,
        tiling_peers.figures,
    ):
        for figures in source(Path(programs), pattern):
            numbers = [
                format(figures[key], style) if key in figures else ""
                for key, (_, style) in NUMBERS.items()
            ]
            remark = "missed" if misses(figures) else ""
            print_row(figures["name"], figures.get("label", ""), numbers, remark)


if __name__ == "__main__":
    main(*sys.argv[1:])
