"""Preview pictures for judging the art without the game (generate.py --preview DIR):
  models_<module>.png   every model from above and from the front
  sprites.png           every sprite scaled into a cell, rows alternately on dark and light checks
  scene_<scene>_<n>.png each level point of each scene through the game's camera: the scene's models with
                        their tints, a few enemies in the beam, the beam's light and the darkness overlay
"""
import json
import math
import os

import png
import preview
from rand import Rand

RESOURCES = "resources"


def _vec(v, default):
    if v is None:
        return default
    if isinstance(v, (int, float)):
        return (v, v, v)
    return tuple(v)


class SceneReader:
    """Walks a scene file with its templates and yields (model, tint, transform, layer) for each
    ModelRenderer."""

    def __init__(self, assets):
        self.assets = assets

    def template(self, name):
        with open(os.path.join(self.assets, RESOURCES, name + ".json")) as f:
            return json.load(f)

    def expand(self, obj):
        if "template" in obj:
            base = dict(self.template(obj["template"]))
            for k in ("position", "rotation", "scale", "name", "active", "layer"):
                if k in obj:
                    base[k] = obj[k]
            base["children"] = list(base.get("children", [])) + list(obj.get("children", []))
            return base
        return obj

    def walk(self, obj, parent, layer=None, skip=()):
        obj = self.expand(obj)
        if obj.get("active") is False or obj.get("name") in skip:
            return
        layer = obj.get("layer", layer)
        local = preview.euler_transform(_vec(obj.get("position"), (0, 0, 0)), _vec(obj.get("rotation"), (0, 0, 0)),
                                        _vec(obj.get("scale"), (1, 1, 1)))
        t = preview.compose(parent, local)
        for c in obj.get("components", []):
            if c.get("type") == "ModelRenderer" and c.get("visible", True):
                yield c["model"], tuple(c.get("tint", [1, 1, 1, 1])[:3]), t, layer
        for child in obj.get("children", []):
            yield from self.walk(child, t, layer, skip)


def _load_obj(path, cache):
    if path not in cache:
        import mesh
        m = mesh.Mesh()
        vs = []
        with open(path) as f:
            for line in f:
                p = line.split()
                if not p:
                    continue
                if p[0] == "v":
                    vs.append(tuple(float(x) for x in p[1:7]))
                elif p[0] == "f":
                    a, b, c = (vs[int(i) - 1] for i in p[1:4])
                    m.tri(a[:3], b[:3], c[:3], None, (a[3:], b[3:], c[3:]))
        cache[path] = m
    return cache[path]


def scene_views(assets, scene, out_dir, cache, width=270, height=480, lit=False):
    """The level points of a scene through the game's camera; `lit` lights everything evenly and drops the
    darkness, to check the layout."""
    reader = SceneReader(assets)
    with open(os.path.join(assets, "scenes", scene + ".json")) as f:
        data = json.load(f)
    skip = ("SecondChanceLight", "KillAllLight", "HUD", "PreviewCamera")
    roots = [o for o in data["objects"] if o.get("name") not in ("Player",)]
    points = []
    for o in data["objects"]:
        if o.get("name") == "LevelPoints":
            for c in o.get("children", []):
                p = _vec(c.get("position"), (0, 0, 0))
                points.append((p, c.get("children", [{}])[0].get("rotation", [0, 0, 0])[1]))
    ident = preview.euler_transform((0, 0, 0), (0, 0, 0))
    world = []
    for o in roots:
        for item in reader.walk(o, ident, skip=skip):
            world.append(item)
    written = []
    for n, (p, heading) in enumerate(points):
        player = {"template": "Rigs/Player", "position": [p[0], 1, p[2]], "rotation": [0, heading, 0]}
        items = list(world) + list(reader.walk(player, ident, skip=skip))
        # Enemies: some inside the beam (lit: drawn), none elsewhere (the dark hides them).
        r = Rand(n + 1)
        kinds = ["Models/WalkerA", "Models/WalkerB", "Models/RunnerA", "Models/CrawlerA", "Models/BruteA"]
        for k in range(4):
            ang = math.radians(heading + r.range(-20, 20))
            dist = 2.8 + k * 1.0
            pos = (p[0] + math.sin(ang) * dist, 0, p[2] + math.cos(ang) * dist)
            scale = 2.0 if "Brute" in kinds[k % len(kinds)] else 1.5
            enemy = {"template": kinds[(k + n) % len(kinds)], "position": list(pos),
                     "rotation": [0, heading + 180, 0], "scale": scale}
            items += list(reader.walk(enemy, ident))
        fwd = (math.sin(math.radians(heading)), 0, math.cos(math.radians(heading)))
        lamp = (p[0] + fwd[0] * 0.45, 1.1, p[2] + fwd[2] * 0.45)
        light = preview.Light(ambient=0.28, sun=(0.3, -1, 0.5), sun_level=0.22,
                              spot=(lamp, fwd, 25.0, 7.5, 2.2, (1, 0.96, 0.85)))
        if lit:
            light = preview.Light(ambient=2.6, sun=(0.3, -1, 0.5), sun_level=2.0)
        cam = preview.Camera((p[0], 21, p[2]), (0, -1, 0), (0, 0, 1), fov=60)
        canvas = preview.Canvas(width, height, bg=(3, 3, 5))
        for model, tint, t, layer in items:
            path = os.path.join(assets, "models", model + ".obj")
            if not os.path.exists(path):
                continue
            if model.startswith("beam_edge"):
                # the lamp splays the edges by the beam's width at run time (here the starting width)
                beam_width = 0.2
                turn = (90 - beam_width * 90) * (1 if model.endswith("left") else -1)
                t = preview.compose(t, preview.euler_transform((0, 0, 0), (0, 0, turn)))
                tint = tuple(c * 0.35 for c in tint)
            canvas.draw(_load_obj(path, cache), cam, light, t, tint)
        if not lit:
            _darkness(canvas, cam, p, heading, width, height)
        name = os.path.join(out_dir, "scene_%s_%d%s.png" % (scene.replace(" ", "_"), n, "_lit" if lit else ""))
        png.write(name, width, height, canvas.rows(), channels=3)
        written.append(name)
    return written


def _darkness(canvas, cam, p, heading, w, h):
    """The lamp's overlay: everything outside the beam's cone is darkened as the game's overlay does."""
    f = h / (2 * math.tan(math.radians(cam.fov) / 2))
    half = math.radians(25)
    for y in range(h):
        for x in range(w):
            # the ground point under this pixel
            gx = p[0] + (x + 0.5 - w / 2) * 21 / f
            gz = p[2] - (y + 0.5 - h / 2) * 21 / f
            dx, dz = gx - p[0], gz - p[2]
            d = math.hypot(dx, dz)
            ang = abs((math.degrees(math.atan2(dx, dz)) - heading + 180) % 360 - 180)
            inside = d < 7 and math.radians(ang) < half
            if not inside:
                c = canvas.color[y * w + x]
                canvas.color[y * w + x] = [int(v * 0.215) for v in c]


def _thumb(img, size):
    """The sprite scaled down (box filter) to fit a size x size cell; (w, h, rows of (r, g, b, a))."""
    k = max(1.0, max(img.w, img.h) / size)
    w, h = max(1, int(img.w / k)), max(1, int(img.h / k))
    out = []
    for y in range(h):
        row = []
        for x in range(w):
            acc = [0, 0, 0, 0]
            n = 0
            for yy in range(int(y * k), max(int(y * k) + 1, int((y + 1) * k))):
                for xx in range(int(x * k), max(int(x * k) + 1, int((x + 1) * k))):
                    r, g, b, a = img.px[min(img.h - 1, yy)][min(img.w - 1, xx)]
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
                    n += 1
            a = acc[3]
            row.append((acc[0] // a, acc[1] // a, acc[2] // a, a // n) if a else (0, 0, 0, 0))
        out.append(row)
    return w, h, out


def sprite_sheet(sprites, path, columns=6, size=200):
    """Every sprite scaled to fit a cell, on the game's dark and (alternate cells) a light check."""
    pad = 8
    cell = size + pad
    rows_n = (len(sprites) + columns - 1) // columns
    W, H = columns * cell + pad, rows_n * cell + pad
    rows = [bytearray((30, 30, 36) * W) for _ in range(H)]
    for i, (name, img) in enumerate(sprites):
        ox, oy = pad + (i % columns) * cell, pad + (i // columns) * cell
        w, h, px = _thumb(img, size)
        light = (i // columns) % 2 == 1
        for yy in range(size):
            for xx in range(size):
                chk = ((xx // 10) + (yy // 10)) % 2
                bg = ((200, 200, 205), (230, 230, 235))[chk] if light else ((8, 9, 12), (22, 24, 30))[chk]
                col = bg
                sx, sy = xx - (size - w) // 2, yy - (size - h) // 2
                if 0 <= sx < w and 0 <= sy < h:
                    r, g, b, a = px[sy][sx]
                    k = a / 255.0
                    col = (int(r * k + bg[0] * (1 - k)), int(g * k + bg[1] * (1 - k)), int(b * k + bg[2] * (1 - k)))
                j = (ox + xx) * 3
                rows[oy + yy][j:j + 3] = bytes(col)
    png.write(path, W, H, rows, channels=3)


def write_all(out_dir, models, sprites, assets, table):
    os.makedirs(out_dir, exist_ok=True)
    by_module = {}
    for name, mesh in models:
        if name.startswith("ground_"):
            continue  # too large to see in a cell; the scene views show them
        by_module.setdefault(table[name][0], []).append((name, mesh))
    for module, items in by_module.items():
        preview.contact_sheet(items, os.path.join(out_dir, "%s.png" % module))
        print("%s.png: %s" % (module, ", ".join(n for n, _ in items)))
    if sprites:
        sprite_sheet(sprites, os.path.join(out_dir, "sprites.png"))
        print("sprites.png: %s" % ", ".join(n for n, _ in sprites))
    cache = {}
    for scene in ("neighborhood", "Cemetery", "Tutorial", "Old Gas Station"):
        for lit in (False, True):
            for path in scene_views(assets, scene, out_dir, cache, lit=lit):
                print(path)
