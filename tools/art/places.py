"""Where the props of each level's place stand: a table per scene, written into that scene as the object
`Environment/Place` (one child per prop or light). `./dev art` writes it; `--check` compares.

Every prop is kept off the zombies' ways: nothing of its footprint may lie inside the spawn ring (and the
walk in from it) of a level point's open arc, nor on the run between two points. The open arc is read from
the scene's own `NoSpawnN_*` boxes, so a level designer who turns a point's arc sees which props are in the
way when `./dev art` refuses to write them. Props carry no colliders: they change nothing the game plays.
"""
import json
import math
import os
import re

ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
RING = 11.0        # beyond the spawn ring's outer edge (10.5)
RUN_CLEAR = 1.7    # either side of the line the player runs along
ARC_MARGIN = 6.0   # degrees beyond the arc's open edge
NO_SPAWN_HALF = 18.0  # a NoSpawn box covers this many degrees either side of its centre

# Tints (multiplied with the models' light colours, then lit by the moon and the local lights).
HOUSE_A, HOUSE_B, HOUSE_C = (0.36, 0.33, 0.3, 1), (0.3, 0.33, 0.36, 1), (0.38, 0.35, 0.28, 1)
HEDGE = (0.13, 0.19, 0.13, 1)
CARS = ((0.42, 0.12, 0.1, 1), (0.18, 0.26, 0.4, 1), (0.34, 0.34, 0.32, 1), (0.16, 0.3, 0.24, 1))
METAL_T = (0.34, 0.35, 0.37, 1)
STONE_T = (0.34, 0.35, 0.36, 1)
IRON_T = (0.3, 0.3, 0.33, 1)
WOOD_T = (0.3, 0.26, 0.22, 1)
GLOW_WARM = (1.0, 0.8, 0.52, 1)     # unlit: the colour drawn
GLOW_TUBE = (0.75, 0.9, 1.0, 1)
SPILL_WARM = (1.0, 0.78, 0.45, 0.3)  # see-through: light on the ground
SPILL_TUBE = (0.7, 0.88, 1.0, 0.28)
LAMP_LIGHT = (1.0, 0.78, 0.5, 1)
TUBE_LIGHT = (0.8, 0.92, 1.0, 1)


def prop(model, x, z, rot=0.0, tint=(0.35, 0.35, 0.35, 1), unlit=False, name=None, scale=None):
    return {"kind": "model", "model": model, "x": x, "z": z, "rot": rot, "tint": tint, "unlit": unlit,
            "name": name, "scale": scale}


def light(x, y, z, rng, intensity, color, name, flicker=0.0):
    return {"kind": "light", "x": x, "y": y, "z": z, "range": rng, "intensity": intensity, "color": color,
            "name": name, "flicker": flicker}


def street_lamp(x, z, rot, name):
    """A lit street lamp: the pole, its glowing head and the short-ranged light under the head."""
    a = math.radians(rot)
    hx, hz = x + math.sin(a) * 1.7, z + math.cos(a) * 1.7
    return [prop("street_lamp", x, z, rot, METAL_T), prop("street_lamp_glow", x, z, rot, GLOW_WARM, unlit=True),
            light(round(hx, 2), 4.6, round(hz, 2), 7.0, 1.6, LAMP_LIGHT, name)]


# Where each lit model's windows throw light on the ground: (x, z, facing) in the model's own frame.
SPILLS = {"house_two_storey": ((-1.0, 2.45, 0), (1.0, 2.45, 0)), "house_bungalow": ((-5.0, 1.5, -90), (-3.5, 3.5, 0)),
          "chapel": ((0.0, 6.3, 0),), "gas_station_shop": ((-4.0, 3.5, 0), (-1.5, 3.5, 0), (2.5, 3.5, 0))}


def spills(kind, x, z, rot, tint=SPILL_WARM, scale=1.0):
    out = []
    a = math.radians(rot)
    c, s = math.cos(a), math.sin(a)
    for lx, lz, facing in SPILLS[kind]:
        out.append(prop("window_spill", round(x + lx * c + lz * s, 2), round(z - lx * s + lz * c, 2), rot + facing,
                        tint, unlit=True, scale=scale))
    return out


def house(model, x, z, rot, tint, lit=True):
    out = [prop(model, x, z, rot, tint)]
    if lit:
        out.append(prop(model + "_glow", x, z, rot, GLOW_WARM, unlit=True))
        out += spills(model, x, z, rot)
    return out


def near(point, forward_deg, items):
    """Props given in a level point's own frame: (model or "lamp", ahead, right, turn, tint) with ahead and
    right in metres from the point along its arc's heading, the turn relative to that heading."""
    px, pz = point
    a = math.radians(forward_deg)
    fx, fz, rx, rz = math.sin(a), math.cos(a), math.cos(a), -math.sin(a)
    out = []
    for model, ahead, right, turn, tint in items:
        x, z = round(px + fx * ahead + rx * right, 2), round(pz + fz * ahead + rz * right, 2)
        rot = (forward_deg + turn) % 360
        if model == "lamp":
            out += street_lamp(x, z, rot, tint)
        else:
            out.append(prop(model, x, z, rot, tint))
    return out


def neighborhood():
    """The street of world 1: front yards, hedges and parked cars either side, lamps at the corners; each
    level point is its own stretch of it (the cul-de-sac, the long street, the bend, the crossing, the park)."""
    p = []
    # Point 0: the cul-de-sac's end, the lit house behind the player.
    p += [prop("house_two_storey_glow", 0, -7, 0, GLOW_WARM, unlit=True)] + spills("house_two_storey", 0, -7, 0)
    p += [prop("hedge_long", -4.6, -3.8, 0, HEDGE), prop("hedge_long", 6.2, -3.8, 0, HEDGE)]
    p += [prop("car_hatchback", -6.6, -1.2, 90, CARS[1]), prop("trash_bins", 5.4, -2.4, 0, (0.3, 0.3, 0.3, 1))]
    # The long street (points 0 to 1): houses set back behind hedges, cars along the kerb.
    p += house("house_bungalow", -11.6, 13.5, 90, HOUSE_B)
    p += house("house_two_storey", 10.6, 13.5, -90, HOUSE_A)
    p += [prop("hedge_long", -6.4, 14.5, 90, HEDGE), prop("hedge_long", 6.4, 13.5, 90, HEDGE)]
    p += [prop("car_pickup", 3.9, 15.0, 180, CARS[2]), prop("car_hatchback", -3.9, 14.0, 0, CARS[0])]
    p += street_lamp(5.6, 20.0, -90, "Lamp1")
    # Point 1, the corner: a house on the far side of the junction.
    p += house("house_bungalow", -13.0, 36.0, 90, HOUSE_C)
    p += [prop("hedge_long", -8.2, 20.5, 0, HEDGE), prop("car_hatchback", -3.8, 37.5, 10, CARS[3])]
    # Point 2, the bend: a row of houses beyond the street on its south side.
    p += house("house_two_storey", 12.0, 13.0, 0, HOUSE_B)
    p += [prop("hedge_long", 12.0, 17.4, 0, HEDGE), prop("car_pickup", 17.0, 19.4, 90, CARS[1])]
    p += street_lamp(19.2, 29.6, 180, "Lamp2")
    p += [prop("hedge_long", 13.2, 30.8, 0, HEDGE), prop("trash_bins", 17.5, 30.4, 180, (0.3, 0.3, 0.3, 1))]
    # Point 3, the crossing: parked cars either side and a lamp on the near corner.
    p += house("house_bungalow", 11.5, 38.0, 90, HOUSE_A)
    p += [prop("car_hatchback", 19.6, 39.0, 0, CARS[2]), prop("hedge_long", 18.2, 41.0, 90, HEDGE)]
    p += street_lamp(29.6, 42.2, 0, "Lamp3")
    p += house("house_two_storey", 36.0, 38.5, 0, HOUSE_C)
    # Point 4, the park: the playground's side of the street, a lamp by the gate.
    p += [prop("hedge_long", 40.0, 41.6, 0, HEDGE), prop("hedge_long", 40.0, 54.4, 0, HEDGE)]
    p += [prop("car_pickup", 37.5, 51.0, 90, CARS[0])]
    p += street_lamp(42.0, 42.6, 90, "Lamp4")
    # Close round each point, where the moonlight reaches: the yards behind and beside the player, a lamp
    # over the kerb, so every stand reads as its own stretch of the street.
    p += near((0, 0), 0, [("lamp", -2.5, -8.6, 90, "LampNear0"), ("car_pickup", -1.5, 7.2, 0, CARS[0])])
    p += near((0, 24), 0, [("lamp", -4.5, 5.6, -90, "LampNear1"), ("hedge_long", -6.0, -6.4, 90, HEDGE),
                           ("car_hatchback", -6.5, 2.8, 180, CARS[2]), ("trash_bins", -3.2, -5.8, 90,
                                                                        (0.3, 0.3, 0.3, 1))])
    p += near((24, 24), 90, [("lamp", -4.0, -5.8, 90, "LampNear2"), ("car_hatchback", -6.0, 3.0, 0, CARS[3]),
                             ("hedge_long", -8.5, 6.5, 0, HEDGE)])
    p += near((24, 48), 0, [("lamp", -4.6, 5.8, -90, "LampNear3"), ("trash_bins", -4.6, -6.0, 0,
                                                                       (0.3, 0.3, 0.3, 1)),
                            ("car_pickup", -7.2, -3.0, 0, CARS[1])])
    p += near((48, 48), 90, [("lamp", -4.5, 5.6, -90, "LampNear4"), ("hedge_long", -6.6, -6.0, 90, HEDGE)])
    return p


def cemetery():
    """World 2: the gate, the graves along the path, the old corner by the chapel, the dead wood at the far
    end; iron railings along the boundary."""
    p = []
    # Point 0: inside the gate, railings either side of it.
    p += [prop("iron_fence", -11.0, -6.0, 0, IRON_T), prop("iron_fence", 11.0, -6.0, 0, IRON_T)]
    p += [prop("grave_lantern", -4.2, -3.2, 0, STONE_T), prop("grave_lantern_glow", -4.2, -3.2, 0, GLOW_WARM,
                                                                True)]
    p += [light(-4.2, 1.0, -3.2, 3.2, 1.2, LAMP_LIGHT, "Lantern0")]
    p += [prop("tree_dead_small", 6.5, -3.2, 40, WOOD_T)]
    # Between points 0 and 1: the old corner off the path.
    p += [prop("graves_scattered", -11.0, 14.0, 0, STONE_T), prop("graves_scattered", 12.0, 13.0, 160, STONE_T)]
    p += [prop("iron_fence", -16.5, 12.0, 90, IRON_T), prop("iron_fence", 16.5, 12.0, 90, IRON_T)]
    # Point 1: the angel, graves behind it.
    p += [prop("tree_dead_small", 6.2, 18.2, 200, WOOD_T), prop("grave_lantern", -5.0, 19.5, 0, STONE_T),
          prop("grave_lantern_glow", -5.0, 19.5, 0, GLOW_WARM, True), light(-5.0, 1.0, 19.5, 3.2, 1.2,
                                                                            LAMP_LIGHT, "Lantern1")]
    # Point 2: the chapel with its candles, graves in the grass.
    p += spills("chapel", -34.0, 24.0, 90, scale=1.6)
    p += [prop("chapel_glow", -34.0, 24.0, 90, GLOW_WARM, True), light(-30.4, 1.0, 24.0, 4.0, 1.3, LAMP_LIGHT,
                                                                        "Chapel")]
    p += [prop("graves_scattered", -15.5, 15.5, 90, STONE_T), prop("tree_dead_small", -19.0, 16.0, 0, WOOD_T)]
    # Point 3: dead trees and the mausoleum's railing.
    p += [prop("tree_dead_small", -16.0, 41.0, 120, WOOD_T), prop("tree_dead_small", -32.0, 41.0, 60, WOOD_T)]
    p += [prop("iron_fence", -24.0, 63.0, 0, IRON_T), prop("graves_scattered", -11.5, 37.5, 30, STONE_T)]
    # Close round each point, where the moonlight reaches: graves, a lantern and a dead tree behind and
    # beside the player.
    p += near((0, 24), 0, [("tree_dead_small", -4.5, -6.5, 0, WOOD_T)])
    p += [prop("tree_dead_small", -18.5, 29.0, 30, WOOD_T), prop("grave_lantern", -19.0, 19.0, 0, STONE_T),
          prop("grave_lantern_glow", -19.0, 19.0, 0, GLOW_WARM, True),
          light(-19.0, 1.0, 19.0, 3.2, 1.2, LAMP_LIGHT, "Lantern2"), prop("iron_fence", -15.0, 16.5, 0, IRON_T)]
    p += [prop("grave_lantern", -29.0, 42.5, 0, STONE_T),
          prop("grave_lantern_glow", -29.0, 42.5, 0, GLOW_WARM, True),
          light(-29.0, 1.0, 42.5, 3.2, 1.2, LAMP_LIGHT, "Lantern3")]
    return p


def gas_station():
    """The survival level's forecourt: the canopy's failing tube, the lit shop behind, the price sign out by
    the road, drums and a wreck at the lot's edges."""
    p = []
    p += [light(1.3, 3.2, -4.0, 7.0, 1.6, TUBE_LIGHT, "CanopyTube", flicker=0.6)]
    p += [prop("shop_front_glow", 0, -12, 0, GLOW_TUBE, unlit=True)] + spills("gas_station_shop", 0, -12, 0,
                                                                              SPILL_TUBE, 1.3)
    p += [prop("price_sign", 12.5, 4.0, -90, METAL_T), prop("price_sign_glow", 12.5, 4.0, -90, GLOW_TUBE,
                                                              unlit=True)]
    p += [prop("oil_drums", -9.0, -7.5, 30, (0.4, 0.32, 0.28, 1)), prop("oil_drums", 10.0, -9.0, 200,
                                                                        (0.36, 0.34, 0.3, 1))]
    p += [prop("car_hatchback", -13.0, 2.0, 15, CARS[2]), prop("trash_bins", 7.5, -14.5, 0, (0.3, 0.3, 0.3, 1))]
    p += street_lamp(-12.5, 12.2, 90, "LotLamp")
    return p


PLACES = {"neighborhood": neighborhood, "Cemetery": cemetery, "Old Gas Station": gas_station}


# --- keeping off the zombies' ways ------------------------------------------------------------------------

def scene_geometry(data):
    """The level points in order, and each point's NoSpawn box angles (degrees, 0 = +z, 90 = +x)."""
    points, no_spawn = [], {}
    for obj in data["objects"]:
        if obj.get("name") == "LevelPoints":
            for c in obj.get("children", []):
                pos = c.get("position", [0, 0, 0])
                points.append((pos[0], pos[2]))
        if obj.get("name") == "SpawnZones":
            for c in obj.get("children", []):
                m = re.match(r"NoSpawn(\d+)_", c.get("name", ""))
                if m:
                    no_spawn.setdefault(int(m.group(1)), []).append(c.get("position", [0, 0, 0]))
    angles = {}
    for k, boxes in no_spawn.items():
        px, pz = points[k]
        angles[k] = [math.degrees(math.atan2(b[0] - px, b[2] - pz)) for b in boxes]
    return points, angles


def _angle_gap(a, b):
    return abs((a - b + 180) % 360 - 180)


def in_the_way(x, z, points, angles):
    """Why a ground spot at (x, z) is on a zombie's way or the player's run, or None."""
    for k, (px, pz) in enumerate(points):
        d = math.hypot(x - px, z - pz)
        if d < RUN_CLEAR:
            return "on level point %d" % k
        if d < RING:
            a = math.degrees(math.atan2(x - px, z - pz))
            boxes = angles.get(k, [])
            near = [a + da for da in range(-int(ARC_MARGIN), int(ARC_MARGIN) + 1)]
            if not all(any(_angle_gap(n, b) < NO_SPAWN_HALF for b in boxes) for n in near):
                return "in level point %d's spawn ring (%.1f m out at %.0f degrees)" % (k, d, a)
    for (ax, az), (bx, bz) in zip(points, points[1:]):
        dx, dz = bx - ax, bz - az
        t = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz)))
        if math.hypot(x - ax - dx * t, z - az - dz * t) < RUN_CLEAR:
            return "on the run from point %d" % points.index((ax, az))
    return None


def solid_bounds(mesh):
    """The x and z extent of what stands up from the ground (a driveway or a painted line is no obstacle)."""
    up = [v for v in mesh.verts if v[1] > 0.1] or mesh.verts
    return (min(v[0] for v in up), min(v[2] for v in up)), (max(v[0] for v in up), max(v[2] for v in up))


def footprint(bounds, x, z, rot, scale=1.0, step=0.5):
    """Ground spots under a model's extent, turned by rot and moved to (x, z)."""
    (x0, z0), (x1, z1) = bounds
    a = math.radians(rot)
    c, s = math.cos(a), math.sin(a)
    nx, nz = max(1, int((x1 - x0) / step) + 1), max(1, int((z1 - z0) / step) + 1)
    for i in range(nx + 1):
        for j in range(nz + 1):
            lx, lz = (x0 + (x1 - x0) * i / nx) * scale, (z0 + (z1 - z0) * j / nz) * scale
            # The engine's turn about +Y: +z towards +x.
            yield x + lx * c + lz * s, z - lx * s + lz * c


# --- writing the scene ------------------------------------------------------------------------------------

def _num(v):
    v = round(v, 3)
    return str(int(v)) if v == int(v) else repr(v)


def _vec(v):
    return "[" + ", ".join(_num(x) for x in v) + "]"


def place_lines(scene, entries, models):
    """The `Place` object's text, in the scene files' layout, and the problems found on the way."""
    with open(os.path.join(ASSETS, "scenes", scene + ".json")) as f:
        data = json.load(f)
    points, angles = scene_geometry(data)
    problems, lines, counts = [], [], {}
    for e in entries:
        base = e["name"] or e["model"].split("_")[0].capitalize()
        if e["name"] is None:
            counts[base] = counts.get(base, 0) + 1
            name = "%s%d" % (base, counts[base])
        else:
            name = base
        if e["kind"] == "light":
            comp = {"type": "Light", "lightType": "Point", "range": e["range"], "intensity": e["intensity"],
                    "color": e["color"]}
            extra = ', "flicker": %s' % _num(e["flicker"]) if e["flicker"] else ""
            lines.append('          {"name": "%s", "position": %s, "components": [{"type": "Light", "lightType": '
                         '"Point", "range": %s, "intensity": %s, "color": %s%s}]}' %
                         (name, _vec((e["x"], e["y"], e["z"])), _num(comp["range"]), _num(comp["intensity"]),
                          _vec(comp["color"]), extra))
            continue
        if e["model"] not in models:
            problems.append("%s: no model %s" % (name, e["model"]))
            continue
        if not e["unlit"]:  # glows lie on what they light; the solid piece is what stands in the way
            for gx, gz in footprint(solid_bounds(models[e["model"]]), e["x"], e["z"], e["rot"], e["scale"] or 1.0):
                why = in_the_way(gx, gz, points, angles)
                if why:
                    problems.append("%s (%s at %s, %s): %s" % (name, e["model"], _num(e["x"]), _num(e["z"]), why))
                    break
        scale = ', "scale": %s' % _num(e["scale"]) if e["scale"] else ""
        unlit = ', "unlit": true' if e["unlit"] else ""
        lines.append('          {"name": "%s", "position": %s, "rotation": [0, %s, 0]%s, "components": [{"type": '
                     '"ModelRenderer", "model": "%s", "tint": %s%s}]}' %
                     (name, _vec((e["x"], 0, e["z"])), _num(e["rot"]), scale, e["model"], _vec(e["tint"]), unlit))
    text = ("      {\n        \"name\": \"Place\",\n        \"children\": [\n" + ",\n".join(lines) +
            "\n        ]\n      },\n")
    return text, problems


def with_place(old, block):
    """The scene's text with its Place object replaced by block (or put first under Environment)."""
    start = old.find('      {\n        "name": "Place",\n')
    if start >= 0:
        end = old.index("\n      },\n", start) + len("\n      },\n")
        return old[:start] + block + old[end:]
    env = old.index('    "name": "Environment",\n    "children": [\n') + len(
        '    "name": "Environment",\n    "children": [\n')
    return old[:env] + block + old[env:]


def scene_texts(models):
    """Each place's scene path and its new text; raises ValueError listing props in the way."""
    out, problems = {}, []
    for scene, make in PLACES.items():
        block, found = place_lines(scene, make(), models)
        problems += ["%s: %s" % (scene, p) for p in found]
        path = os.path.join(ASSETS, "scenes", scene + ".json")
        with open(path) as f:
            old = f.read()
        text = with_place(old, block)
        json.loads(text)
        out[path] = text.encode()
    if problems:
        raise ValueError("props in the way:\n  " + "\n  ".join(problems))
    return out
