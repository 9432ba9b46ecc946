#!/usr/bin/env python3
"""Generates every model (assets/models/<name>.obj) and sprite (assets/sprites/<name>.png, with a
nine-slice sidecar <name>.json where one is declared) of nightbeam from the tables in models_*.py and
sprites_*.py, and the desktop's icon at each size (dist/icons/nightbeam-<size>.png, named icon-<size>).
Deterministic: the same tables give the same bytes.

    generate.py                      write everything into ./assets (run from the repository root), and
                                     each place's props into its scene (places.py)
    generate.py --only NAME...       just these models or sprites
    generate.py --check              compare the files on disk with what the tables give; exit 1 on a difference
    generate.py --preview DIR        also draw contact sheets of the models and sprites and views of each
                                     level scene through the game's camera into DIR (slow: pure Python)
    generate.py --list               print every name and what makes it
"""
import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import models_actors  # noqa: E402
import models_cemetery  # noqa: E402
import models_ground  # noqa: E402
import models_places  # noqa: E402
import models_world  # noqa: E402
import places  # noqa: E402
import png  # noqa: E402
import sprites_hud  # noqa: E402
import sprites_icons  # noqa: E402
import sprites_menu  # noqa: E402
import sprites_scenes  # noqa: E402


def model_table():
    table = {}
    for module in (models_actors, models_world, models_cemetery, models_ground, models_places):
        for name, make in module.MODELS.items():
            assert name not in table, "model %s is made twice" % name
            table[name] = (module.__name__, make)
    return table


def sprite_table():
    table = {}
    for module in (sprites_hud, sprites_icons, sprites_menu, sprites_scenes):
        for name, recipe in module.SPRITES.items():
            assert name not in table, "sprite %s is made twice" % name
            table[name] = (module.__name__, recipe)
    return table


def build_model(name, make):
    mesh = make()
    decimals = 2 if name.startswith("ground_") else 3
    return mesh, mesh.obj(name, decimals).encode()


def build_sprite(name, recipe):
    image = recipe.draw()
    data = png.encode(image.w, image.h, image.rows(), 4)
    sidecar = None
    if recipe.border:
        sidecar = (json.dumps({"border": list(recipe.border)}) + "\n").encode()
    return image, data, sidecar


def same_content(path, data):
    """True when the file holds `data`; PNGs are compared by their pixels, so a different zlib (which may
    compress the same pixels to other bytes) does not count as a change."""
    try:
        with open(path, "rb") as f:
            old = f.read()
    except OSError:
        return False
    if old == data:
        return True
    if path.endswith(".png"):
        try:
            return png.decode(old) == png.decode(data)
        except ValueError:
            return False
    return False


def write_or_check(path, data, check, differences):
    if check:
        if not same_content(path, data):
            differences.append(path)
        return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default="assets", help="the content folder (default: ./assets)")
    ap.add_argument("--icons", default=os.path.join("dist", "icons"),
                    help="the desktop icons' folder (default: ./dist/icons)")
    ap.add_argument("--only", nargs="+", metavar="NAME")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--preview", metavar="DIR")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()

    models, sprites = model_table(), sprite_table()
    icons = {"icon-%d" % size: recipe for size, recipe in sprites_scenes.ICONS.items()}
    if args.list:
        for name, (module, _) in sorted(models.items()):
            print("model   %-28s %s.py" % (name, module))
        for name, (module, _) in sorted(sprites.items()):
            print("sprite  %-28s %s.py" % (name, module))
        for name in icons:
            print("icon    %-28s sprites_scenes.py" % name)
        return 0
    wanted = set(args.only or [])
    unknown = wanted - set(models) - set(sprites) - set(icons)
    if unknown:
        print("generate.py: no model or sprite named %s" % ", ".join(sorted(unknown)), file=sys.stderr)
        return 2

    start = time.time()
    differences, built_models, built_sprites = [], [], []
    total_bytes = 0
    for name in sorted(models):
        if wanted and name not in wanted:
            continue
        mesh, data = build_model(name, models[name][1])
        total_bytes += len(data)
        built_models.append((name, mesh))
        write_or_check(os.path.join(args.out, "models", name + ".obj"), data, args.check, differences)
    for name in sorted(sprites):
        if wanted and name not in wanted:
            continue
        image, data, sidecar = build_sprite(name, sprites[name][1])
        total_bytes += len(data) + (len(sidecar) if sidecar else 0)
        built_sprites.append((name, image))
        base = os.path.join(args.out, "sprites", name)
        write_or_check(base + ".png", data, args.check, differences)
        if sidecar:
            write_or_check(base + ".json", sidecar, args.check, differences)

    for name, recipe in icons.items():
        if wanted and name not in wanted:
            continue
        image, data, _ = build_sprite(name, recipe)
        total_bytes += len(data)
        built_sprites.append((name, image))
        write_or_check(os.path.join(args.icons, "nightbeam-%s.png" % name[len("icon-"):]), data, args.check,
                       differences)

    if not wanted:  # where each place's props stand, written into its scene
        try:
            for path, data in places.scene_texts(dict(built_models)).items():
                write_or_check(path, data, args.check, differences)
        except ValueError as e:
            print("generate.py: %s" % e, file=sys.stderr)
            return 1

    verb = "checked" if args.check else "wrote"
    print("%s %d models and %d sprites (%.0f KB) in %.1f s" %
          (verb, len(built_models), len(built_sprites), total_bytes / 1024, time.time() - start))
    if args.preview:
        import previews
        previews.write_all(args.preview, built_models, built_sprites, args.out, models)
    if differences:
        print("out of date (run ./dev art):\n  " + "\n  ".join(differences), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
