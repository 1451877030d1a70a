#!/usr/bin/env python3
"""Stages the playable's content: the splash, the loading screen, the tutorial and the first two
levels (the lists that name scenes keep only those), every JSON file minified, and the font cut
down to the glyphs the content's texts use, plus printable ASCII and the few other characters
the code's own labels use (numbers, "×"). Writes the folder given with --out and touches --stamp when done."""
import argparse
import json
import pathlib
import shutil
import subprocess
import sys

KEEP_SCENES = ["Splash", "Loading", "Tutorial", "Level01", "Level02"]


def fail(message):
    sys.exit(f"stage.py: error: {message}")


def read_json(path):
    try:
        return json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as e:
        fail(f"{path}: {e}")


def strings(value, out):
    if isinstance(value, str):
        out.update(value)
    elif isinstance(value, dict):
        for k, v in value.items():
            strings(v, out)
    elif isinstance(value, list):
        for v in value:
            strings(v, out)


def keep_named(items, key, where):
    kept = [i for i in items if i.get(key) in KEEP_SCENES]
    missing = set(KEEP_SCENES) - {i.get(key) for i in kept}
    # The splash is not in every list; the rest must be.
    if missing - {"Splash", "Loading"}:
        fail(f"{where} does not name {', '.join(sorted(missing))}")
    return kept


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--content", required=True, type=pathlib.Path)
    ap.add_argument("--out", required=True, type=pathlib.Path)
    ap.add_argument("--stamp", type=pathlib.Path)
    ap.add_argument("--sources", nargs="*", type=pathlib.Path, default=[],
                    help="code folders whose non-ASCII characters (labels made in code) the font keeps too")
    a = ap.parse_args()
    if not (a.content / "scenes.json").is_file():
        fail(f"{a.content} is not a content folder (no scenes.json)")

    if a.out.exists():
        shutil.rmtree(a.out)
    a.out.mkdir(parents=True)
    scene_files = {f"scenes/{n}.json" for n in KEEP_SCENES}
    texts = set(chr(c) for c in range(0x20, 0x7F))
    for folder in a.sources:
        for f in list(folder.rglob("*.cpp")) + list(folder.rglob("*.h")):
            texts.update(c for c in f.read_text(encoding="utf-8", errors="replace") if ord(c) > 0x7F and c != "\ufffd")
    fonts = []
    for src in sorted(a.content.rglob("*")):
        rel = src.relative_to(a.content).as_posix()
        if src.is_dir() or src.suffix == ".md":
            continue
        if rel.startswith("scenes/") and rel not in scene_files:
            continue
        dst = a.out / rel
        dst.parent.mkdir(parents=True, exist_ok=True)
        if src.suffix == ".json":
            data = read_json(src)
            if rel == "scenes.json":
                data["scenes"] = keep_named(data["scenes"], "name", rel)
            elif rel == "catalog.json":
                data["entries"] = [e for e in data["entries"] if e.get("name") in KEEP_SCENES]
            elif rel == "Resources/SceneData.json":
                data["Scenes"] = keep_named(data["Scenes"], "SceneName", rel)
            strings(data, texts)
            dst.write_text(json.dumps(data, ensure_ascii=False, separators=(",", ":")), encoding="utf-8")
        elif src.suffix in (".ttf", ".otf"):
            fonts.append((src, dst))
        else:
            shutil.copyfile(src, dst)

    glyphs = a.out.parent / "playable-glyphs.txt"
    glyphs.write_text("".join(sorted(texts)), encoding="utf-8")
    for src, dst in fonts:
        r = subprocess.run(["pyftsubset", str(src), f"--text-file={glyphs}", f"--output-file={dst}",
                            "--layout-features=*", "--no-hinting", "--desubroutinize"],
                           capture_output=True, text=True)
        if r.returncode != 0:
            fail(f"pyftsubset {src}: {r.stderr.strip()} (Debian package 'fonttools')")
    if a.stamp:
        a.stamp.write_text("\n".join(sorted(p.relative_to(a.out).as_posix() for p in a.out.rglob("*") if p.is_file())) + "\n")


if __name__ == "__main__":
    main()
