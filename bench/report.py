"""Runs the benchmarks whose names match a pattern and prints their figures as one table.

Usage: report.py FOLDER_OF_PROGRAMS PATTERN
"""

import json
import re
import subprocess
import sys
from pathlib import Path

import whole_process

COLUMNS = {
    "ours_ms": ("ours, ms", ".1f"),
    "peer_ms": ("peer, ms", ".1f"),
    "ratio": ("ratio", ".2f"),
    "target": ("target", "g"),
    "peak_mb": ("peak, MB", ".0f"),
    "target_mb": ("target, MB", ".0f"),
}


def library_figures(programs, pattern):
    for program in sorted(programs.glob("bench_*")):
        command = [program, f"--benchmark_filter={pattern}", "--benchmark_format=json"]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"{program.name} failed:\n{result.stderr}")
        for figures in json.loads(result.stdout or "{}").get("benchmarks", []):
            yield re.sub(r"/(iterations:\d+|manual_time)", "", figures["name"]), figures


def misses(figures):
    return any(
        figures.get(figure, 0) > figures.get(target, float("inf"))
        for figure, target in (("ratio", "target"), ("peak_mb", "target_mb"))
    )


def print_row(name, cells, remark=""):
    row = f"| {name:<44} | " + " | ".join(f"{cell:>10}" for cell in cells) + f" | {remark:<6} |"
    print(row, flush=True)


def main(programs, pattern):
    print_row("benchmark", [heading for heading, _ in COLUMNS.values()])
    print_row("---", ["---:"] * len(COLUMNS), "---")
    for source in (library_figures, whole_process.figures):
        for name, figures in source(Path(programs), pattern):
            cells = [
                format(figures[key], style) if key in figures else ""
                for key, (_, style) in COLUMNS.items()
            ]
            print_row(name, cells, "missed" if misses(figures) else "")


if __name__ == "__main__":
    main(*sys.argv[1:])
