"""Models of world 1 (the neighbourhood) and the survival level (the old gas station): houses, street
furniture, vehicles. Each is centred on its object's position in the scene, on the ground at y = 0, its
front towards +Z. Colours are light and say what is what; the content's tint makes them dark and coloured.
"""
import math

from mesh import Mesh, box, combine, ground_quad, prism, profile, shade, slab, sphere
from rand import Rand

GLASS = (0.18, 0.22, 0.28)
LIT = (1.0, 0.85, 0.5)
WOOD = (0.85, 0.7, 0.5)
CONCRETE = (0.85, 0.85, 0.82)
METAL = (0.8, 0.82, 0.85)
RUBBER = (0.15, 0.15, 0.16)
WHITE = (1.0, 1.0, 1.0)


def place(mesh, pos, rot_x=0, rot_y=0, rot_z=0):
    """Turns a piece built round the origin (z, then x, then y, like the engine) and moves it to pos."""
    return mesh.rotate_z(rot_z).rotate_x(rot_x).rotate_y(rot_y).translate(*pos)


def gable_roof(width, depth, rise, color, base, overhang=0.35, ridge_along="x"):
    """A pitched roof over a width (x) by depth (z) box, its ridge along x or z; shingle rows show from above."""
    if ridge_along == "x":
        half = depth / 2 + overhang
        m = profile([(-half, 0), (half, 0), (0, rise)], width + 2 * overhang, color, axis="x")
    else:
        half = width / 2 + overhang
        m = profile([(-half, 0), (half, 0), (0, rise)], depth + 2 * overhang, color, axis="z")
    return m.translate(0, base, 0)


def hip_roof(width, depth, rise, color, base, overhang=0.4):
    """Four slopes meeting at a short ridge along x."""
    w, d = width / 2 + overhang, depth / 2 + overhang
    r = max(0.1, w - d)  # half the ridge
    m = Mesh()
    top_l, top_r = (-r, base + rise, 0), (r, base + rise, 0)
    a, b, c, e = (-w, base, -d), (w, base, -d), (w, base, d), (-w, base, d)
    light, side = shade(color, 1.0), shade(color, 0.85)
    m.quad(e, c, top_r, top_l, light)      # front slope (+z)
    m.quad(b, a, top_l, top_r, side)       # back slope
    m.tri(c, b, top_r, shade(color, 0.92))
    m.tri(a, e, top_l, shade(color, 0.92))
    m.quad(a, b, c, e, shade(color, 0.5))  # underside
    return m.fix_outward()


def window(x, y, z, w, h, facing, lit=False):
    """A window pane on a wall facing +z (1), -z (-1), +x (2) or -x (-2), with a light frame."""
    glass = LIT if lit else GLASS
    m = combine(box((w + 0.12, h + 0.12, 0.04), WHITE, center=(0, y - 0.06, 0)),
                box((w, h, 0.06), glass, center=(0, y, 0)))
    if abs(facing) == 2:
        m.rotate_y(90 if facing > 0 else -90)
    elif facing < 0:
        m.rotate_y(180)
    return m.translate(x, 0, z)


def house_two_storey():
    """A narrow two-storey house facing the street, one window still lit, a chimney on its gable roof."""
    w, d, h = 9.0, 4.9, 5.6
    walls = (0.95, 0.9, 0.82)
    m = box((w, h, d), walls)
    m.merge(box((w + 0.1, 0.25, d + 0.1), shade(walls, 0.8), center=(0, 2.7, 0)))  # the floor line
    m.merge(gable_roof(w, d, 2.2, (0.6, 0.5, 0.46), h))
    for i in range(4):  # shingle rows: stripes that read from above
        y = h + 0.55 * i + 0.3
        zz = (d / 2 + 0.35) * (1 - (0.55 * i + 0.3) / 2.2)
        for sgn in (-1, 1):
            m.merge(slab((-w / 2 - 0.3, y, sgn * zz), (w / 2 + 0.3, y, sgn * zz), 0.08, 0.05, (0.45, 0.38, 0.35)))
    m.merge(box((0.7, 1.6, 0.7), (0.7, 0.55, 0.5), center=(2.6, h + 0.9, -0.8)))  # chimney
    for x, lit in ((-3, False), (-1, True), (3, False)):
        m.merge(window(x, 3.6, d / 2 + 0.02, 1.0, 1.2, 1, lit))
    m.merge(window(-3, 1.1, d / 2 + 0.02, 1.2, 1.1, 1))
    m.merge(box((1.1, 2.1, 0.08), (0.55, 0.35, 0.25), center=(1.0, 0, d / 2 + 0.02)))  # door
    m.merge(box((2.2, 0.25, 1.0), CONCRETE, center=(1.0, 0, d / 2 + 0.5)))              # step
    for z in (-1.2, 1.2):
        m.merge(window(w / 2 + 0.02, 3.6, z, 0.9, 1.1, 2))
        m.merge(window(-w / 2 - 0.02, 3.6, z, 0.9, 1.1, -2))
    return m


def house_bungalow():
    """A wide single-storey house with a hip roof and a garage door."""
    w, d, h = 10.0, 7.0, 3.0
    walls = (0.9, 0.92, 0.86)
    m = box((w, h, d), walls)
    m.merge(hip_roof(w, d, 2.0, (0.55, 0.5, 0.48), h))
    m.merge(box((3.2, 2.3, 0.08), (0.8, 0.8, 0.78), center=(3.0, 0, d / 2 + 0.02)))  # garage
    for i in range(4):
        m.merge(box((3.2, 0.05, 0.1), (0.6, 0.6, 0.6), center=(3.0, 0.45 + i * 0.5, d / 2 + 0.05)))
    m.merge(box((1.0, 2.1, 0.08), (0.45, 0.3, 0.22), center=(-0.5, 0, d / 2 + 0.02)))
    for x, lit in ((-3.5, False), (-2.0, False)):
        m.merge(window(x, 1.0, d / 2 + 0.02, 1.1, 1.1, 1, lit))
    m.merge(window(-w / 2 - 0.02, 1.0, 1.5, 1.2, 1.1, -2, True))
    m.merge(ground_quad(1.4, d / 2, 4.6, d / 2 + 7, CONCRETE, y=0.025))  # the driveway to the street
    return m


def porch_light_broken():
    """A lamp post by the porch, its lantern knocked askew and dark."""
    m = prism(0.06, 2.1, 6, METAL)
    lantern = combine(box((0.3, 0.4, 0.3), (0.3, 0.3, 0.3)), box((0.38, 0.08, 0.38), METAL, center=(0, 0.4, 0)),
                      prism(0.24, 0.18, 4, METAL, center=(0, 0.48, 0), top_radius=0.0, phase=math.pi / 4))
    lantern.rotate_z(25).translate(0.08, 2.05, 0)
    m.merge(lantern)
    for i, (x, z) in enumerate(((0.4, 0.2), (0.55, -0.1), (0.3, -0.35))):  # broken glass on the ground
        m.merge(place(box((0.08, 0.01, 0.05), (0.5, 0.6, 0.7)), (x, 0.0, z), rot_y=30 * i))
    return m


def mailbox():
    """A mailbox on a post, its flag still up."""
    red = (1.0, 0.95, 0.95)
    m = box((0.1, 1.0, 0.1), WOOD)
    m.merge(profile([(-0.25, 0), (0.25, 0), (0.25, 0.18), (0.18, 0.26), (-0.18, 0.26), (-0.25, 0.18)], 0.24,
                    red, axis="z").translate(0, 1.0, 0).rotate_y(90))
    m.merge(box((0.02, 0.2, 0.06), (0.9, 0.9, 0.5), center=(0.13, 1.1, -0.1)))
    return m


def fence_wood_long():
    """Twelve metres of picket fence along x, a few boards missing or knocked crooked."""
    r = Rand(11)
    m = Mesh()
    length = 12.0
    for i in range(7):
        x = -length / 2 + i * 2
        m.merge(box((0.14, 1.3, 0.14), shade(WOOD, 0.8), center=(x, 0, 0)))
    for y in (0.35, 0.95):
        m.merge(box((length, 0.1, 0.06), shade(WOOD, 0.85), center=(0, y, -0.08)))
    x = -length / 2 + 0.1
    while x < length / 2 - 0.1:
        roll = r.uniform()
        if roll > 0.08:
            picket = box((0.11, 1.15 + 0.08 * r.uniform(), 0.03), shade(WOOD, 0.9 + 0.15 * r.uniform()))
            if roll < 0.16:
                picket.rotate_z(r.range(-20, 20))
            m.merge(picket.translate(x, 0.05, 0.0))
        x += 0.2
    return m


def _wheel(x, z, radius=0.34, width=0.22):
    w = prism(radius, width, 8, RUBBER)
    w.rotate_z(90).translate(x + width / 2, radius, z)
    return w


def car_sedan_wrecked():
    """A crashed sedan facing +z: crumpled bonnet, dark broken windows, a door left open."""
    body = (1.0, 1.0, 1.0)
    m = profile([(-2.2, 0.3), (2.2, 0.3), (2.25, 0.75), (1.3, 0.85), (0.7, 1.35), (-1.0, 1.38), (-1.7, 0.95),
                 (-2.25, 0.9)], 1.75, body, axis="x")
    for x in (-0.88, 0.88):
        m.merge(box((0.02, 0.36, 1.5), GLASS, center=(x, 0.95, -0.15)))   # side windows
    m.merge(place(box((1.5, 0.02, 0.7), GLASS), (0, 1.13, 1.0), rot_x=-38))  # the windscreen, smashed dark
    m.merge(place(slab((0, 0, 0), (0.9, 0, 0.25), 0.08, 0.75, body), (0.88, 0.55, 0.25)))  # the open door
    m.merge(place(box((1.7, 0.18, 0.6), shade(body, 0.7)), (0, 0.78, 1.8), rot_x=12))       # bonnet buckled up
    for x in (-0.8, 0.8):
        for z in (-1.35, 1.35):
            m.merge(_wheel(x - 0.11 if x > 0 else x - 0.11, z))
    return m


def street_light_dead():
    """A tall street light, its head out over the road (towards -z), the lamp long dead."""
    m = prism(0.12, 5.6, 6, METAL)
    m.merge(slab((0, 5.5, 0), (0, 5.75, -1.6), 0.1, 0.1, METAL))
    m.merge(box((0.35, 0.18, 0.7), shade(METAL, 0.8), center=(0, 5.6, -1.8)))
    m.merge(box((0.28, 0.03, 0.6), (0.35, 0.35, 0.3), center=(0, 5.58, -1.8)))
    m.merge(box((0.5, 0.2, 0.5), CONCRETE, center=(0, 0, 0)))
    return m


def road_crossing():
    """A crossroads: fourteen metres square of asphalt with zebra crossings on its four sides."""
    asphalt = (0.6, 0.6, 0.62)
    m = ground_quad(-7, -7, 7, 7, asphalt, y=0.05)  # over the ground's own streets
    for rot in (0, 90, 180, 270):
        arm = Mesh()
        for i in range(6):
            x = -2.75 + i * 1.1
            arm.merge(ground_quad(x - 0.3, 4.3, x + 0.3, 6.6, WHITE, y=0.06))
        arm.merge(ground_quad(-3.5, 3.9, 0.0, 4.1, WHITE, y=0.06))  # the stop line
        m.merge(arm.rotate_y(rot))
    return m


def school_bus_abandoned():
    """A school bus left to rot, facing +z: long body, a black stripe, rows of windows, a flat tyre."""
    yellow = (1.0, 1.0, 1.0)
    length = 10.5
    m = profile([(-length / 2, 0.4), (length / 2, 0.4), (length / 2, 1.2), (length / 2 - 0.9, 1.4),
                 (length / 2 - 1.1, 2.9), (-length / 2, 2.9)], 2.4, yellow, axis="x")
    m.merge(box((2.44, 0.18, length - 0.9), (0.2, 0.2, 0.2), center=(0, 1.25, -0.45)))  # stripe
    m.merge(box((1.6, 0.05, length - 1.5), shade(yellow, 0.85), center=(0, 2.9, -0.6)))  # roof panel
    for i in range(8):
        z = -length / 2 + 0.9 + i * 1.05
        for x in (-1.22, 1.22):
            m.merge(box((0.02, 0.6, 0.8), GLASS, center=(x, 1.75, z)))
    m.merge(place(box((2.0, 1.3, 0.02), GLASS), (0, 1.55, length / 2 - 1.0), rot_x=-6))  # windscreen
    for z in (-3.3, 3.3):
        for x in (-1.1, 1.1):
            w = _wheel(x - 0.15, z, 0.45, 0.3)
            if z < 0 and x > 0:
                w.scale(1, 0.75, 1)  # the flat one
            m.merge(w)
    return m


def alley_walls():
    """An alley running north between two brick walls, with a dumpster and rubbish."""
    brick = (0.95, 0.8, 0.72)
    m = Mesh()
    for x in (-3.2, 3.2):
        m.merge(box((0.4, 3.5, 12.0), brick, center=(x, 0, 4.0)))
        for i in range(6):  # courses of brick read as lines from above and aside
            m.merge(box((0.42, 0.05, 12.02), shade(brick, 0.75), center=(x, 0.5 + i * 0.55, 4.0)))
    m.merge(box((1.8, 1.3, 1.1), (0.55, 0.7, 0.55), center=(-2.2, 0, 2.0)))   # dumpster
    m.merge(place(box((1.9, 0.1, 1.2), (0.4, 0.5, 0.4)), (-2.2, 1.3, 2.0), rot_x=-6))  # its lid, ajar
    r = Rand(5)
    for i in range(6):
        bag = sphere(0.35, (0.3, 0.3, 0.32), center=(0, 0.3, 0), rings=3, sides=6, squash=0.8)
        m.merge(bag.translate(2.0 + r.range(-0.6, 0.4), 0, 5.0 + r.range(-1.5, 1.5)))
    for i in range(3):
        crate = box((0.7, 0.7, 0.7), WOOD)
        m.merge(crate.rotate_y(r.range(0, 40)).translate(-2.3, 0.7 * (i == 2), 6.0 + 0.8 * (i % 2)))
    return m


def playground_swings():
    """A swing set, one seat hanging by a single chain, and a small sandpit."""
    m = Mesh()
    for x in (-1.8, 1.8):
        for z in (-0.7, 0.7):
            m.merge(slab((x, 0, z), (x, 2.45, 0), 0.09, 0.09, METAL))
    m.merge(slab((-1.9, 2.45, 0), (1.9, 2.45, 0), 0.1, 0.1, METAL))
    for x, broken in ((-0.7, False), (0.7, True)):
        m.merge(slab((x - 0.22, 2.45, 0), (x - 0.22, 0.55, 0), 0.03, 0.03, METAL))
        if broken:
            seat = box((0.55, 0.05, 0.22), (0.9, 0.5, 0.3))
            m.merge(seat.rotate_z(-60).translate(x + 0.05, 0.35, 0))
        else:
            m.merge(slab((x + 0.22, 2.45, 0), (x + 0.22, 0.55, 0), 0.03, 0.03, METAL))
            m.merge(box((0.55, 0.05, 0.22), (0.9, 0.5, 0.3), center=(x, 0.5, 0)))
    sand = (1.0, 0.9, 0.7)
    m.merge(ground_quad(-1.5, 1.6, 1.5, 3.6, sand, y=0.05))
    for x0, z0, x1, z1 in ((-1.6, 1.5, 1.6, 1.6), (-1.6, 3.6, 1.6, 3.7), (-1.6, 1.5, -1.5, 3.7), (1.5, 1.5, 1.6, 3.7)):
        m.merge(box((x1 - x0, 0.2, z1 - z0), WOOD, center=((x0 + x1) / 2, 0, (z0 + z1) / 2)))
    return m


def tree(height, canopy, seed, bare=False):
    """A low-poly tree: a trunk and two or three lumps of leaves (from above, the lumps are what shows)."""
    r = Rand(seed)
    bark = (0.6, 0.45, 0.35)
    leaves = (0.7, 1.0, 0.7)
    m = prism(0.18 * height / 5, height * 0.6, 6, bark, top_radius=0.1 * height / 5)
    if bare:
        return m
    for i in range(3):
        rad = canopy * (1.0 - 0.22 * i)
        c = (r.range(-0.4, 0.4), height * (0.55 + 0.16 * i), r.range(-0.4, 0.4))
        m.merge(sphere(rad, shade(leaves, 0.9 + 0.12 * i), center=c, rings=3, sides=7, squash=0.7))
    return m


def park_trees():
    """A stand of park trees, kept clear of the level point that sits north-east of this object."""
    m = Mesh()
    spots = ((-6.0, -4.0, 5.0, 2.2), (-3.0, -8.5, 4.4, 1.9), (-9.5, 1.0, 5.5, 2.4), (2.5, -7.5, 4.8, 2.0),
             (-8.0, -9.0, 4.2, 1.8), (-11.0, -5.0, 5.2, 2.3), (5.5, -11.0, 4.6, 2.0))
    for i, (x, z, h, c) in enumerate(spots):
        m.merge(tree(h, c, 40 + i).translate(x, 0, z))
    m.merge(place(box((1.6, 0.45, 0.45), WOOD), (-1.5, 0.0, -3.5), rot_y=20))  # a bench
    return m


# --- the old gas station ---------------------------------------------------------------------------------

def gas_station_shop():
    """The station's shop: a flat-roofed box with a glass front, a sign and roof units."""
    w, d, h = 12.0, 7.0, 3.8
    m = box((w, h, d), (0.95, 0.92, 0.88))
    for sx, sz, cx, cz in ((w + 0.3, 0.3, 0, d / 2), (w + 0.3, 0.3, 0, -d / 2), (0.3, d, w / 2, 0), (0.3, d, -w / 2, 0)):
        m.merge(box((sx, 0.5, sz), (0.8, 0.8, 0.8), center=(cx, h, cz)))  # the parapet round the roof
    for x in (-4.0, -1.5, 2.5):
        m.merge(box((2.2, 2.0, 0.06), GLASS, center=(x, 0.6, d / 2 + 0.02)))
    m.merge(box((1.2, 2.2, 0.07), (0.3, 0.32, 0.36), center=(0.6, 0, d / 2 + 0.02)))
    m.merge(box((5.0, 1.0, 0.3), (1.0, 0.5, 0.35), center=(0, h + 0.5, d / 2 - 0.2)))  # the sign
    for x, z in ((-3.5, -1.5), (2.5, -1.8)):
        m.merge(box((1.4, 0.8, 1.0), METAL, center=(x, h + 0.5, z)))
    return m


def gas_pumps():
    """Two pump islands, two pumps each; one pump's hose lies on the ground."""
    m = Mesh()
    for x in (-2.5, 2.5):
        m.merge(box((1.0, 0.2, 3.8), CONCRETE, center=(x, 0, 0)))
        for z in (-0.9, 0.9):
            m.merge(box((0.55, 1.6, 0.45), (1.0, 1.0, 1.0), center=(x, 0.2, z)))
            m.merge(box((0.4, 0.3, 0.02), (0.3, 0.4, 0.45), center=(x, 1.25, z + 0.235)))
            m.merge(box((0.6, 0.12, 0.5), (0.75, 0.75, 0.75), center=(x, 1.8, z)))
    m.merge(slab((2.8, 0.9, 0.9), (3.6, 0.03, 1.8), 0.05, 0.05, RUBBER))
    m.merge(slab((3.6, 0.03, 1.8), (4.4, 0.03, 1.2), 0.05, 0.05, RUBBER))
    return m


def gas_canopy():
    """The canopy over the pumps: four pillars and the frame of its roof with the coloured band; most roof
    panels are gone (from above the pumps and the ground under the tube show through), one hangs down."""
    m = Mesh()
    for x in (-4.5, 4.5):
        for z in (-2.0, 2.0):
            m.merge(box((0.45, 4.4, 0.45), CONCRETE, center=(x, 0, z)))
    for z in (-2.7, 2.7):  # the band along the front and back
        m.merge(box((11.1, 0.5, 0.25), (1.0, 0.55, 0.45), center=(0, 4.4, z)))
    for x in (-5.45, 5.45):
        m.merge(box((0.25, 0.5, 5.6), (1.0, 0.55, 0.45), center=(x, 4.4, 0)))
    for x in (-2.7, 0.0, 2.7):  # the girders the panels hung from
        m.merge(box((0.2, 0.3, 5.4), shade(METAL, 0.8), center=(x, 4.55, 0)))
    for x0, z0 in ((-5.3, -2.55), (2.75, 0.05)):  # the panels still up
        m.merge(box((2.55, 0.08, 2.5), (0.6, 0.6, 0.62), center=(x0 + 1.28, 4.8, z0 + 1.25)))
    m.merge(place(box((2.5, 0.06, 2.4), (0.85, 0.85, 0.85)), (-1.35, 3.6, 1.3), rot_x=-35))  # hanging down
    m.merge(box((1.2, 0.06, 0.3), (0.9, 0.95, 1.0), center=(1.3, 4.45, 0)))  # the one tube left
    return m


def truck_overturned():
    """A lorry on its side: cab and trailer lying down, wheels in the air, its cargo spilled."""
    paint = (1.0, 1.0, 1.0)
    m = box((2.5, 2.4, 8.0), (0.9, 0.9, 0.88), center=(0, 0, -1.5))     # the trailer, on its side
    cab = box((2.3, 2.3, 2.2), paint, center=(0.2, 0, 3.8))
    m.merge(cab)
    m.merge(box((1.6, 0.9, 0.05), GLASS, center=(0.2, 0.8, 4.92)))  # the windscreen, now upright-sideways
    for z in (-4.5, -3.2, 1.0, 4.3):  # wheels sticking out sideways
        w = prism(0.5, 0.35, 8, RUBBER)
        m.merge(w.translate(-1.1, 2.4, z))
    r = Rand(9)
    for i in range(7):
        crate = box((0.8, 0.8, 0.8), WOOD)
        m.merge(crate.rotate_y(r.range(0, 90)).translate(r.range(1.6, 4.0), 0, r.range(-5.0, 1.0)))
    return m


def road_straight():
    """A straight road running along its forward axis: 7 m wide, 40 m long, dashed centre line."""
    asphalt = (0.6, 0.6, 0.62)
    m = ground_quad(-3.5, -20, 3.5, 20, asphalt, y=0.05)  # over the forecourt
    for x in (-3.2, 3.2):
        m.merge(ground_quad(x - 0.08, -20, x + 0.08, 20, WHITE, y=0.06))
    z = -19.5
    while z < 19.5:
        m.merge(ground_quad(-0.08, z, 0.08, z + 1.5, (1.0, 0.9, 0.5), y=0.06))
        z += 3.0
    return m


MODELS = {
    "house_two_storey": house_two_storey,
    "house_bungalow": house_bungalow,
    "porch_light_broken": porch_light_broken,
    "mailbox": mailbox,
    "fence_wood_long": fence_wood_long,
    "car_sedan_wrecked": car_sedan_wrecked,
    "street_light_dead": street_light_dead,
    "road_crossing": road_crossing,
    "school_bus_abandoned": school_bus_abandoned,
    "alley_walls": alley_walls,
    "playground_swings": playground_swings,
    "park_trees": park_trees,
    "gas_station_shop": gas_station_shop,
    "gas_pumps": gas_pumps,
    "gas_canopy": gas_canopy,
    "truck_overturned": truck_overturned,
    "road_straight": road_straight,
}
