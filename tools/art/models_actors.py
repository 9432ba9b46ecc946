"""Models of the living and the dead: the zombies' bodies, heads and parts as the enemy templates assemble
them, the survivor with the flashlight, and the lamp's and powers' effects.

Vertex colours are light and only say what is skin, cloth or metal: the content's tint gives the hue and
the darkness, so one body serves several enemies. Everything faces +Z; bodies stand on y = 0, heads sit
on their neck (y = 0 is the bottom of the neck), an arm hangs from its shoulder.
"""
import math

from mesh import Mesh, box, combine, prism, ring, shade, slab, sphere
from rand import Rand

SKIN = (1.0, 1.0, 1.0)
WOUND = (0.75, 0.25, 0.22)
BONE = (1.0, 0.97, 0.88)
DARK = (0.25, 0.25, 0.27)
EYE = (1.0, 0.95, 0.55)


def _limb(p0, p1, width, color, thickness=None):
    return slab(p0, p1, width, thickness or width * 0.9, color)


def _legs(pants, shoes, stride=0.08, spread=0.09, hip=0.52, width=0.13):
    m = Mesh()
    for side, dz in ((-1, stride), (1, -stride)):
        x = side * spread
        m.merge(_limb((x, hip, 0), (x, 0.07, dz), width, pants))
        m.merge(box((width + 0.02, 0.08, 0.22), shoes, center=(x, 0, dz + 0.03)))
    return m


def _hand(p, color=SKIN, size=0.08):
    return box((size, size * 0.6, size * 1.2), color, center=(p[0], p[1] - size * 0.3, p[2]))


def _reaching_arm(shoulder, hand, sleeve, width=0.09):
    """An arm held out in front, the zombie's silhouette from above: sleeve to the elbow, skin beyond."""
    elbow = tuple(shoulder[i] + (hand[i] - shoulder[i]) * 0.5 for i in range(3))
    return combine(_limb(shoulder, elbow, width + 0.015, sleeve), _limb(elbow, hand, width, SKIN),
                   _hand(hand))


def walker_body(variant):
    """The shambling walker: hunched, both arms (or one) reaching forward. Neck at y = 1.1."""
    shirt = (0.78, 0.8, 0.72) if variant == "a" else (0.55, 0.6, 0.78)
    pants = (0.5, 0.52, 0.62) if variant == "a" else (0.62, 0.55, 0.45)
    m = _legs(pants, DARK, stride=0.07)
    m.merge(box((0.32, 0.12, 0.19), pants, center=(0, 0.46, 0)))
    torso = box((0.38, 0.5, 0.22), shirt, center=(0, 0.55, 0))
    torso.merge(box((0.16, 0.14, 0.02), WOUND, center=(0.06, 0.72, 0.11)))  # a bloody tear in the shirt
    torso.rotate_x(8)  # hunched forward
    m.merge(torso)
    m.merge(prism(0.06, 0.12, 6, SKIN, center=(0, 0.99, 0.05)))
    m.merge(box((0.44, 0.08, 0.2), shirt, center=(0, 0.94, 0.05)))  # shoulders
    m.merge(_reaching_arm((-0.21, 0.96, 0.06), (-0.17, 0.9, 0.55), shirt))
    if variant == "a":
        m.merge(_reaching_arm((0.21, 0.96, 0.06), (0.2, 0.86, 0.5), shirt))
    else:
        # The right arm is torn off (the template adds it as a part of its own); a ragged stump remains.
        m.merge(_limb((0.21, 0.95, 0.06), (0.25, 0.86, 0.1), 0.1, WOUND))
        m.merge(box((0.2, 0.1, 0.02), (0.4, 0.42, 0.5), center=(-0.05, 0.62, -0.115)))  # jacket belt
    return m


def runner_body(variant):
    """The runner: lean, pitched forward in a sprint, arms pumping. Neck at y = 1.15."""
    top = (0.8, 0.75, 0.7) if variant == "a" else (0.5, 0.52, 0.6)
    pants = (0.45, 0.48, 0.58) if variant == "a" else (0.35, 0.36, 0.4)
    m = Mesh()
    # Stride: the front foot well ahead, the back one lifted behind.
    m.merge(_limb((-0.08, 0.58, -0.05), (-0.1, 0.3, 0.18), 0.11, pants))
    m.merge(_limb((-0.1, 0.3, 0.18), (-0.1, 0.06, 0.2), 0.1, pants))
    m.merge(box((0.11, 0.07, 0.2), DARK, center=(-0.1, 0, 0.24)))
    m.merge(_limb((0.08, 0.58, -0.05), (0.1, 0.32, -0.25), 0.11, pants))
    m.merge(_limb((0.1, 0.32, -0.25), (0.1, 0.2, -0.45), 0.1, pants))
    m.merge(box((0.11, 0.07, 0.2), DARK, center=(0.1, 0.16, -0.5)))
    m.merge(slab((0, 0.58, -0.1), (0, 1.08, 0.02), 0.32, 0.2, top))  # torso, leaning into the run
    m.merge(prism(0.055, 0.1, 6, SKIN, center=(0, 1.06, 0.02)))
    m.merge(box((0.4, 0.07, 0.18), top, center=(0, 1.0, 0.0)))
    # Arms: the left swings ahead, the right behind; claws out.
    m.merge(_reaching_arm((-0.2, 1.0, 0.0), (-0.22, 0.82, 0.42), top, 0.08))
    m.merge(_limb((0.2, 1.0, -0.02), (0.24, 0.76, -0.2), 0.09, top))
    m.merge(_limb((0.24, 0.76, -0.2), (0.22, 0.7, -0.38), 0.08, SKIN))
    if variant == "b":
        m.merge(box((0.26, 0.3, 0.04), (0.42, 0.44, 0.5), center=(0, 0.62, -0.17)))  # a hoodie's pouch
    else:
        m.merge(box((0.14, 0.12, 0.02), WOUND, center=(-0.05, 0.82, 0.12)))
    return m


def brute_body():
    """The brute: a wide, heavy trunk with long arms hanging to the knees. Neck at y = 1.3."""
    vest = (0.62, 0.6, 0.56)
    pants = (0.45, 0.45, 0.5)
    m = _legs(pants, DARK, stride=0.05, spread=0.16, hip=0.6, width=0.2)
    m.merge(box((0.5, 0.16, 0.3), pants, center=(0, 0.52, 0)))
    trunk = box((0.66, 0.62, 0.4), vest, center=(0, 0.64, 0))
    trunk.merge(box((0.4, 0.3, 0.02), SKIN, center=(0, 0.9, 0.2)))  # bare chest through the open vest
    trunk.rotate_x(6)
    m.merge(trunk)
    m.merge(box((0.86, 0.18, 0.42), vest, center=(0, 1.14, 0.05)))  # the hulking shoulders
    m.merge(prism(0.1, 0.12, 6, SKIN, center=(0, 1.24, 0.08)))
    for side in (-1, 1):
        sh = (side * 0.42, 1.2, 0.05)
        elbow = (side * 0.5, 0.82, 0.12)
        fist = (side * 0.46, 0.42, 0.2)
        m.merge(_limb(sh, elbow, 0.2, SKIN))
        m.merge(_limb(elbow, fist, 0.18, SKIN))
        m.merge(box((0.2, 0.16, 0.22), SKIN, center=(fist[0], fist[1] - 0.12, fist[2])))
    return m


def brute_chains():
    """Chains wound round the brute's waist and across its chest; the pivot (y = 0) is at the waist."""
    metal = (1.0, 1.0, 1.0)
    m = Mesh()
    links = 18
    for i in range(links):
        a = 2 * math.pi * i / links
        x, z = math.sin(a) * 0.37, math.cos(a) * 0.24
        link = box((0.09, 0.05, 0.05), shade(metal, 0.9 if i % 2 else 1.0), center=(0, -0.02, 0))
        link.rotate_y(math.degrees(a) + 90)
        m.merge(link.translate(x, 0, z))
    for i in range(10):  # a bandolier from the left hip to the right shoulder
        t = i / 9
        p = (-0.3 + 0.6 * t, 0.02 + 0.36 * t, 0.22 + 0.02 * math.sin(t * 3))
        link = box((0.08, 0.05, 0.04), shade(metal, 0.9 if i % 2 else 1.0), center=(0, -0.02, 0))
        link.rotate_z(math.degrees(math.atan2(0.36, 0.6)))
        m.merge(link.translate(*p))
    for i in range(5):  # a loose end swinging from the right fist
        m.merge(box((0.05, 0.08, 0.05), metal, center=(0.46, -0.72 - 0.09 * i, 0.2 + 0.01 * i)))
    return m


def crawler_body():
    """The crawler: dragging itself along the ground on its arms, the legs trailing behind."""
    shirt = (0.7, 0.72, 0.66)
    pants = (0.5, 0.5, 0.58)
    m = Mesh()
    m.merge(slab((0, 0.2, -0.45), (0, 0.28, 0.38), 0.36, 0.2, shirt))  # the body, belly down
    m.merge(box((0.14, 0.02, 0.12), WOUND, center=(0.06, 0.34, -0.1)))  # a gash across the back
    m.merge(prism(0.06, 0.08, 6, SKIN, center=(0, 0.3, 0.38)))
    for side in (-1, 1):  # arms clawing ahead
        sh = (side * 0.2, 0.28, 0.3)
        elbow = (side * 0.34, 0.16, 0.5)
        hand = (side * 0.3, 0.05, 0.78)
        m.merge(_limb(sh, elbow, 0.09, shirt))
        m.merge(_limb(elbow, hand, 0.08, SKIN))
        m.merge(_hand(hand, size=0.09))
    m.merge(_limb((-0.1, 0.16, -0.45), (-0.16, 0.07, -1.05), 0.12, pants))  # one leg drags
    m.merge(box((0.12, 0.08, 0.2), DARK, center=(-0.17, 0.02, -1.12)))
    m.merge(_limb((0.1, 0.16, -0.45), (0.13, 0.1, -0.7), 0.12, pants))  # the other ends in a stump
    m.merge(box((0.12, 0.1, 0.04), WOUND, center=(0.13, 0.05, -0.72)))
    return m


def arm_torn():
    """A separate arm hanging from the right shoulder (the pivot), reaching forward and down."""
    sleeve = (0.55, 0.6, 0.78)
    m = combine(_limb((0.0, 0.0, 0.0), (0.0, -0.08, 0.24), 0.1, sleeve),
                _limb((0.0, -0.08, 0.24), (0.02, -0.16, 0.5), 0.085, SKIN), _hand((0.02, -0.16, 0.5)))
    m.merge(prism(0.03, 0.06, 5, BONE, center=(0.03, 0.0, -0.02)))  # bone showing at the tear
    m.merge(box((0.12, 0.05, 0.1), WOUND, center=(0.0, -0.03, 0.0)))
    return m


# --- heads: y = 0 is the bottom of the neck; about 0.3 tall ------------------------------------------------

def _skull(color=SKIN, jaw_open=0.0):
    m = sphere(0.13, color, center=(0, 0.17, 0), rings=4, sides=8, squash=1.1)
    jaw = box((0.16, 0.06, 0.14), color, center=(0, 0.0, 0.04))
    jaw.rotate_x(jaw_open).translate(0, 0.06, 0)
    m.merge(jaw)
    for side in (-1, 1):
        m.merge(box((0.04, 0.035, 0.02), EYE, center=(side * 0.05, 0.17, 0.125)))  # eyes: pale glints
        m.merge(box((0.03, 0.06, 0.05), color, center=(side * 0.135, 0.13, 0)))   # ears
    m.merge(box((0.04, 0.05, 0.04), shade(color, 0.9), center=(0, 0.11, 0.13)))   # nose
    return m


def head_bald():
    m = _skull()
    m.merge(box((0.09, 0.02, 0.07), WOUND, center=(0.04, 0.3, -0.02)))  # an open wound on the crown
    return m


def head_hair():
    m = _skull()
    hair = (0.35, 0.3, 0.25)
    m.merge(sphere(0.14, hair, center=(0, 0.21, -0.02), rings=3, sides=8, squash=0.8))
    for i, (x, z) in enumerate(((-0.07, 0.04), (0.06, 0.02), (0.0, -0.08), (-0.08, -0.06), (0.08, -0.07))):
        tuft = prism(0.045, 0.09, 4, hair, center=(0, 0, 0), top_radius=0.0)
        tuft.rotate_x(-35 + 15 * i).rotate_z(-20 + 10 * i).translate(x, 0.27, z)
        m.merge(tuft)
    return m


def head_helmet():
    m = _skull(jaw_open=6)
    steel = (0.75, 0.8, 0.7)
    m.merge(sphere(0.155, steel, center=(0, 0.2, -0.01), rings=2, sides=10, squash=0.85))
    m.merge(ring(0.13, 0.19, shade(steel, 0.85), y=0.2, sides=10, height=0.025).translate(0, 0, -0.01))
    m.merge(box((0.02, 0.12, 0.02), DARK, center=(-0.12, 0.06, 0.03)))  # a chin strap
    return m


def head_hood():
    m = _skull()
    cloth = (0.55, 0.55, 0.6)
    hood = sphere(0.165, cloth, center=(0, 0.19, -0.03), rings=4, sides=8, squash=1.15)
    m.merge(hood)
    peak = prism(0.07, 0.14, 4, cloth, top_radius=0.0)
    peak.rotate_x(-115).translate(0, 0.28, -0.12)  # the hood's point falls down the back
    m.merge(peak)
    m.merge(box((0.2, 0.04, 0.02), shade(cloth, 0.7), center=(0, 0.3, 0.1)))  # the hood's rim over the brow
    return m


def head_jaw():
    m = _skull(jaw_open=35)
    m.merge(box((0.12, 0.05, 0.02), WOUND, center=(0, 0.06, 0.12)))  # the torn mouth
    for side in (-1, 1):
        m.merge(box((0.015, 0.03, 0.015), BONE, center=(side * 0.03, 0.08, 0.13)))  # teeth
    return m


# --- the survivor, the flashlight, effects -------------------------------------------------------------------

def survivor():
    """The player: a survivor in a field jacket and cap with a backpack, the right arm out holding the
    flashlight ahead (the lamp's own model sits in that hand). Feet at y = 0, about 1.75 tall."""
    jacket = (0.5, 0.55, 0.42)
    jeans = (0.42, 0.48, 0.62)
    cap = (0.95, 0.82, 0.6)
    pack = (0.9, 0.5, 0.25)
    m = _legs(jeans, DARK, stride=0.04, spread=0.1, hip=0.85, width=0.14)
    m.merge(box((0.34, 0.12, 0.2), jeans, center=(0, 0.8, 0)))
    m.merge(box((0.42, 0.55, 0.25), jacket, center=(0, 0.88, 0)))
    m.merge(box((0.46, 0.1, 0.26), jacket, center=(0, 1.38, 0)))          # shoulders
    m.merge(box((0.32, 0.42, 0.16), pack, center=(0, 0.95, -0.2)))         # backpack
    m.merge(box((0.34, 0.06, 0.18), shade(pack, 0.8), center=(0, 1.37, -0.2)))
    m.merge(prism(0.06, 0.1, 6, SKIN, center=(0, 1.44, 0)))
    m.merge(sphere(0.12, SKIN, center=(0, 1.6, 0.0), rings=4, sides=8, squash=1.1))
    m.merge(sphere(0.128, cap, center=(0, 1.64, -0.01), rings=2, sides=8, squash=0.8))  # cap
    m.merge(box((0.18, 0.025, 0.12), cap, center=(0, 1.64, 0.14)))                       # its visor
    # Right arm forward to the flashlight (held at x 0.25, y 1.1, z 0.35); left arm bent, steadying it.
    m.merge(_limb((0.24, 1.38, 0.0), (0.26, 1.2, 0.2), 0.1, jacket))
    m.merge(_limb((0.26, 1.2, 0.2), (0.25, 1.12, 0.33), 0.085, SKIN))
    m.merge(_limb((-0.24, 1.38, 0.0), (-0.16, 1.16, 0.18), 0.1, jacket))
    m.merge(_limb((-0.16, 1.16, 0.18), (0.14, 1.1, 0.3), 0.085, SKIN))
    return m


def flashlight():
    """A metal torch along +Z from the hand (the pivot) with a wide head and a bright lens."""
    body = (0.85, 0.85, 0.9)
    m = prism(0.028, 0.2, 8, body, center=(0, 0, 0))
    m.rotate_x(90).translate(0, 0, -0.08)          # the handle, now along +Z
    head = prism(0.045, 0.07, 8, body, top_radius=0.05)
    head.rotate_x(90).translate(0, 0, 0.12)
    m.merge(head)
    lens = prism(0.043, 0.004, 8, (1.0, 1.0, 0.9))
    lens.rotate_x(90).translate(0, 0, 0.19)
    m.merge(lens)
    m.merge(box((0.02, 0.015, 0.03), DARK, center=(0, 0.025, 0.0)))   # the switch
    return m


def beam_edge(direction):
    """One edge of the beam: a thin strip of light from the lamp out along local +X (left edge model) or
    -X (right edge model) in the local x-y plane; the lamp's content turns these planes flat onto the level
    and splays them by the beam's width. Bright at the lamp, fading out along its length."""
    m = Mesh()
    length, n = 6.5, 6
    for i in range(n):
        t0, t1 = i / n, (i + 1) / n
        x0, x1 = direction * length * t0, direction * length * t1
        w0, w1 = 0.015 + 0.05 * t0, 0.015 + 0.05 * t1
        c0, c1 = shade((1, 1, 1), 1 - 0.75 * t0), shade((1, 1, 1), 1 - 0.75 * t1)
        m.quad((x0, -w0, 0), (x1, -w1, 0), (x1, w1, 0), (x0, w0, 0), None, (c0, c1, c1, c0))
    return m.double_sided()


def beacon_ring():
    """The mark the beacon ability leaves under an enemy: a ring on the ground with four notches."""
    m = ring(0.3, 0.4, (1, 1, 1), y=0.0, sides=20, height=0.03)
    for i in range(4):
        tick = box((0.05, 0.035, 0.14), (1, 1, 1), center=(0, 0, 0.46))
        m.merge(tick.rotate_y(45 + 90 * i))
    return m


def fx_second_chance():
    """The second chance's shock wave: a bright ring around the player at ground level (the player's
    origin is 1 m up) with sparks thrown outwards."""
    m = ring(2.4, 2.9, (1, 1, 1), y=-0.95, sides=32, height=0.05)
    m.merge(ring(1.2, 1.35, (0.85, 0.85, 0.85), y=-0.96, sides=24))
    for i in range(12):
        spark = box((0.08, 0.04, 0.5), (1, 1, 1), center=(0, -0.95, 3.2))
        m.merge(spark.rotate_y(i * 30 + 15))
    return m


def fx_kill_all_flash():
    """The kill-all flash: a burst of broad light rays from the player across the whole spawn ring."""
    m = Mesh()
    y = -0.9
    rays = 12
    for i in range(rays):
        a = 2 * math.pi * i / rays
        da = math.pi / rays * 0.8
        r = 10.5 if i % 2 == 0 else 7.5
        tip = (math.sin(a) * r, y, math.cos(a) * r)
        left = (math.sin(a - da) * 1.6, y, math.cos(a - da) * 1.6)
        right = (math.sin(a + da) * 1.6, y, math.cos(a + da) * 1.6)
        m.tri((0, y, 0), right, tip, None, ((1, 1, 1), (0.95, 0.95, 0.95), (0.45, 0.45, 0.45)))
        m.tri((0, y, 0), tip, left, None, ((1, 1, 1), (0.45, 0.45, 0.45), (0.95, 0.95, 0.95)))
    m.merge(ring(2.2, 2.7, (1, 1, 1), y=y + 0.01, sides=24))
    return m.face_up()


SOIL = (0.62, 0.5, 0.4)


def fx_soil_mound():
    """The ground a zombie breaks as it climbs out: a dark hole, slabs of turf tipped up round it and a ring
    of loose earth. About a metre across, on the ground at y = 0; the front end draws it while one rises."""
    r = Rand(91)
    m = prism(0.42, 0.02, 9, shade(SOIL, 0.3))  # the hole
    for i in range(7):
        a = 360 * i / 7 + r.range(-15, 15)
        turf = box((r.range(0.25, 0.4), 0.06, r.range(0.18, 0.28)), shade((0.7, 0.85, 0.6), r.range(0.7, 0.9)))
        turf.rotate_x(-r.range(25, 60)).translate(0, 0, r.range(0.45, 0.6)).rotate_y(a)
        m.merge(turf)
    for i in range(10):
        a = math.radians(36 * i + r.range(-10, 10))
        d = r.range(0.5, 0.8)
        clump = box((r.range(0.1, 0.2), r.range(0.05, 0.12), r.range(0.1, 0.2)), shade(SOIL, r.range(0.75, 1.0)))
        m.merge(clump.rotate_y(r.range(0, 90)).translate(math.sin(a) * d, 0, math.cos(a) * d))
    return m


def fx_soil_clods():
    """Clods of earth thrown up by a rising zombie, spread round its middle at y = 0 (drawn lifted)."""
    r = Rand(93)
    m = Mesh()
    for i in range(9):
        a = math.radians(40 * i + r.range(-12, 12))
        d = r.range(0.2, 0.55)
        clod = box((r.range(0.07, 0.13),) * 3, shade(SOIL, r.range(0.7, 1.0)))
        m.merge(clod.rotate_x(r.range(0, 60)).rotate_y(r.range(0, 90)).translate(math.sin(a) * d, r.range(0, 0.4),
                                                                                math.cos(a) * d))
    return m


def fx_dust():
    """A low cloud of dust (drawn see-through, spreading and thinning)."""
    return sphere(0.7, (1.0, 1.0, 1.0), center=(0, 0.15, 0), rings=3, sides=9, squash=0.45)


MODELS = {
    "fx_soil_mound": fx_soil_mound,
    "fx_soil_clods": fx_soil_clods,
    "fx_dust": fx_dust,
    "zombie_walker_body_a": lambda: walker_body("a"),
    "zombie_walker_body_b": lambda: walker_body("b"),
    "zombie_runner_body_a": lambda: runner_body("a"),
    "zombie_runner_body_b": lambda: runner_body("b"),
    "zombie_brute_body": brute_body,
    "zombie_brute_chains": brute_chains,
    "zombie_crawler_body": crawler_body,
    "zombie_arm_torn": arm_torn,
    "zombie_head_bald": head_bald,
    "zombie_head_hair": head_hair,
    "zombie_head_helmet": head_helmet,
    "zombie_head_hood": head_hood,
    "zombie_head_jaw": head_jaw,
    "survivor": survivor,
    "flashlight": flashlight,
    "beam_edge_left": lambda: beam_edge(1),
    "beam_edge_right": lambda: beam_edge(-1),
    "beacon_ring": beacon_ring,
    "fx_second_chance": fx_second_chance,
    "fx_kill_all_flash": fx_kill_all_flash,
}
