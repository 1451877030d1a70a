#!/usr/bin/env python3
"""Packs the playable build into one HTML file: web/index.html's page with shell.js inlined,
the end card, and punchrun.js, .wasm and .data gzip-compressed and base64-encoded inside the
page (web/playable/boot.js unpacks them). Refuses to write a file over --limit bytes."""
import argparse
import base64
import gzip
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
WEB = HERE.parent


def fail(message):
    sys.exit(f"pack.py: error: {message}")


def read(path, binary=False):
    try:
        return path.read_bytes() if binary else path.read_text(encoding="utf-8")
    except OSError as e:
        fail(f"{path}: {e.strerror} (build it first: make playable)")


def replace_once(text, old, new, where):
    if text.count(old) != 1:
        fail(f"{where}: expected exactly one {old!r}")
    return text.replace(old, new)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build", required=True, type=pathlib.Path, help="the playable's build folder")
    ap.add_argument("--out", required=True, type=pathlib.Path)
    ap.add_argument("--limit", type=int, default=4 * 1024 * 1024)
    a = ap.parse_args()

    page = read(WEB / "index.html")
    shell = read(WEB / "shell.js")
    config = ("window.punchrunPage = { persistent: false, defaultArgs: ['--levels', '3'],\n"
              "  onEnd: () => { document.getElementById('endcard').hidden = false; } };\n"
              "// The ad container replaces this with its own store link.\n"
              "window.onInstall = window.onInstall || function () { console.log('punchrun: onInstall'); };\n")
    blocks = []
    for name, suffix in (("punchrun-js", ".js"), ("punchrun-wasm", ".wasm"), ("punchrun-data", ".data")):
        raw = read(a.build / ("punchrun" + suffix), binary=True)
        packed = base64.b64encode(gzip.compress(raw, compresslevel=9, mtime=0)).decode("ascii")
        blocks.append(f'<script type="application/octet-stream" id="{name}">{packed}</script>')

    page = replace_once(page, "</style>", read(HERE / "playable.css") + "</style>", "index.html")
    page = replace_once(page, '<script src="shell.js"></script>',
                        read(HERE / "endcard.html") + f"<script>\n{config}{shell}</script>", "index.html")
    page = replace_once(page, '<script async src="punchrun.js"></script>',
                        "\n".join(blocks) + f"\n<script>\n{read(HERE / 'boot.js')}"
                        "document.getElementById('install').addEventListener('click', () => window.onInstall());\n"
                        "</script>", "index.html")
    data = page.encode("utf-8")
    if len(data) > a.limit:
        fail(f"the playable would be {len(data)} bytes, over the limit of {a.limit}")
    a.out.parent.mkdir(parents=True, exist_ok=True)
    tmp = a.out.with_suffix(".tmp")
    tmp.write_bytes(data)
    tmp.replace(a.out)
    print(f"{a.out}: {len(data)} bytes")


if __name__ == "__main__":
    main()
