"""Props that dress each level's place: the neighbourhood's hedges, parked cars, street lamps and lit windows,
the cemetery's scattered graves, iron fences and lanterns, the gas station's price sign, drums and lit shop
front. Centred on the object's position, on the ground at y = 0, front towards +Z. The `*_glow` pieces are
drawn unlit (windows, lamp heads, light spilling on the ground): they are what the night shows first.
"""
import math

from mesh import Mesh, box, combine, ground_quad, prism, shade, slab, sphere
from models_cemetery import EARTH, IRON, STONE, headstone
from models_world import CONCRETE, GLASS, LIT, METAL, RUBBER, WOOD, place
from rand import Rand

LEAVES = (0.62, 0.9, 0.58)
LAMP = (1.0, 0.86, 0.58)       # sodium street lamps, candles
TUBE = (0.82, 0.95, 1.0)       # the gas station's fluorescent tubes
PAINT = (1.0, 1.0, 1.0)        # car bodies: the scene's tint gives the colour


def hedge_long():
    """Six metres of clipped privet along x, its top lumpy where nobody has trimmed it for weeks."""
    r = Rand(31)
    m = box((6.0, 0.85, 0.9), shade(LEAVES, 0.85))
    x = -2.7
    while x < 2.8:
        w = r.range(0.7, 1.1)
        h = r.range(0.12, 0.3)
        m.merge(box((w, h, r.range(0.7, 0.95)), shade(LEAVES, r.range(0.9, 1.1)), center=(x + w / 2, 0.85, 0)))
        x += w * 0.85
    return m


def _car(length, width, roof_from, roof_to, roof_h, body_h, wheel=0.32):
    body = combine(box((width, body_h, length), PAINT, center=(0, 0.25, 0)),
                   box((width * 0.86, roof_h, roof_to - roof_from), shade(PAINT, 0.92),
                       center=(0, 0.25 + body_h, (roof_from + roof_to) / 2)))
    # The glass round the cabin: dark bands that read as windows from above and from the side.
    cab_len = roof_to - roof_from
    body.merge(box((width * 0.88, roof_h * 0.7, cab_len * 0.96), GLASS,
                   center=(0, 0.25 + body_h + 0.02, (roof_from + roof_to) / 2)))
    body.merge(box((width * 0.8, 0.03, cab_len * 0.55), shade(PAINT, 0.85),
                   center=(0, 0.25 + body_h + roof_h, (roof_from + roof_to) / 2)))
    for x in (-width / 2 + 0.1, width / 2 - 0.1 - 0.2):
        for z in (-length / 2 + 0.65, length / 2 - 0.65):
            w = prism(wheel, 0.2, 8, RUBBER)
            body.merge(w.rotate_z(90).translate(x + 0.2, wheel, z))
    for x in (-width / 2 + 0.25, width / 2 - 0.25):  # head and tail lights, long dark
        body.merge(box((0.3, 0.12, 0.04), (1.0, 0.95, 0.8), center=(x, 0.55, length / 2 + 0.01)))
        body.merge(box((0.3, 0.12, 0.04), (0.9, 0.3, 0.25), center=(x, 0.6, -length / 2 - 0.03)))
    return body


def car_hatchback():
    """A small hatchback parked at the kerb, facing +z, locked up and left."""
    return _car(3.8, 1.7, -1.3, 0.7, 0.55, 0.55)


def car_pickup():
    """A pickup truck: a tall cab up front and an open bed behind with a tarp in it."""
    m = _car(5.0, 1.85, 0.0, 1.6, 0.65, 0.7, wheel=0.38)
    m.merge(box((1.6, 0.04, 2.4), shade(PAINT, 0.6), center=(0, 0.96, -1.2)))  # the bed's floor
    m.merge(box((1.3, 0.25, 1.2), (0.55, 0.6, 0.45), center=(0, 0.98, -1.5)))  # a tarp over the load
    return m


def street_lamp():
    """A street lamp: a pole on a concrete foot, its arm out over the road (towards +z) and a lamp head."""
    m = prism(0.1, 5.2, 6, METAL)
    m.merge(box((0.45, 0.25, 0.45), CONCRETE))
    m.merge(slab((0, 5.1, 0), (0, 5.35, 1.5), 0.09, 0.09, METAL))
    m.merge(box((0.4, 0.2, 0.8), shade(METAL, 0.75), center=(0, 5.3, 1.7)))
    return m


def street_lamp_glow():
    """The street lamp's lit glass: drawn unlit, in its own colour."""
    return box((0.32, 0.05, 0.66), LAMP, center=(0, 5.27, 1.7))


def light_spill(width, depth, color):
    """A patch of light on the ground in front of a lit window or a door, widest away from the wall (+z)."""
    m = Mesh()
    w0, w1 = width / 2, width * 0.8
    m.quad((-w0, 0.06, 0), (-w1, 0.06, depth), (w1, 0.06, depth), (w0, 0.06, 0), color)
    return m.face_up()


def house_glow(panes):
    """Lit window panes (x, y, z, w, h, facing) of a house model; the light they throw on the ground is a
    `window_spill` of its own, drawn see-through."""
    m = Mesh()
    for x, y, z, w, h, facing in panes:
        pane = box((w, h, 0.04), LIT)
        pane.rotate_y({1: 0, -1: 180, 2: 90, -2: -90}[facing])
        m.merge(pane.translate(x, y, z))
    return m


def house_two_storey_glow():
    """The two-storey house's lit upstairs window and the lit fanlight over its door."""
    d = 4.9
    return house_glow([(-1, 3.6, d / 2 + 0.06, 0.96, 1.16, 1), (1.0, 1.75, d / 2 + 0.07, 0.5, 0.3, 1)])


def house_bungalow_glow():
    """The bungalow's lit side window and one front window."""
    d, w = 7.0, 10.0
    return house_glow([(-w / 2 - 0.06, 1.0, 1.5, 1.16, 1.06, -2), (-3.5, 1.0, d / 2 + 0.06, 1.06, 1.06, 1)])


def window_spill():
    """Light from a window or a doorway on the ground outside it (+z), 1.6 m wide at the wall."""
    return light_spill(1.6, 2.6, (1.0, 1.0, 1.0))


def trash_bins():
    """Two wheelie bins at the kerb, one knocked over with its rubbish spilled."""
    m = box((0.6, 1.0, 0.7), (0.55, 0.75, 0.55))
    m.merge(box((0.66, 0.06, 0.78), (0.45, 0.6, 0.45), center=(0, 1.0, 0)))
    fallen = combine(box((0.6, 1.0, 0.7), (0.5, 0.55, 0.65)), box((0.66, 0.06, 0.78), (0.4, 0.45, 0.55),
                                                                 center=(0, 1.0, 0)))
    m.merge(place(fallen, (1.1, 0.35, 0.3), rot_x=90, rot_y=30).translate(0, -0.02, 0))
    r = Rand(12)
    for i in range(6):
        m.merge(place(box((0.22, 0.08, 0.18), shade((0.9, 0.9, 0.85), r.range(0.7, 1.0))),
                      (1.3 + r.range(0, 1.2), 0, 1.0 + r.range(0, 0.9)), rot_y=r.range(0, 90)))
    return m


# --- the cemetery ----------------------------------------------------------------------------------------

def graves_scattered():
    """An old corner of the cemetery: stones in no rows any more, leaning wooden crosses, a fallen slab."""
    r = Rand(61)
    m = Mesh()
    spots = ((-3.2, -2.5), (-1.5, -3.4), (0.6, -2.2), (2.6, -3.0), (-2.6, 0.4), (-0.4, 0.9), (1.9, 0.2),
             (3.4, 1.5), (-3.6, 3.0), (-1.2, 3.4), (1.2, 3.1))
    for i, (x, z) in enumerate(spots):
        kind = r.below(4)
        if kind == 3:  # a wooden cross, leaning where the ground gave
            c = combine(box((0.1, 1.2, 0.08), WOOD), box((0.55, 0.09, 0.08), WOOD, center=(0, 0.8, 0)))
            c.rotate_z(r.range(-18, 18)).rotate_x(r.range(-10, 10))
            c.merge(box((0.7, 0.1, 1.4), EARTH, center=(0, 0, 0.85)))
            m.merge(c.rotate_y(r.range(-20, 20)).translate(x, 0, z))
        else:
            m.merge(headstone(kind, 200 + i).rotate_y(r.range(-25, 25)).translate(x, 0, z))
    m.merge(place(box((0.8, 0.14, 1.8), shade(STONE, 0.75)), (0.2, 0.0, -0.6), rot_y=35, rot_z=6))  # fallen
    return m


def iron_fence():
    """Ten metres of wrought-iron railing along x on a low stone plinth, spear-topped, one bar bent."""
    m = box((10.0, 0.35, 0.4), shade(STONE, 0.8))
    for x in (-5.0, 5.0):
        m.merge(box((0.5, 1.9, 0.5), STONE, center=(x, 0, 0)))
        m.merge(box((0.6, 0.12, 0.6), shade(STONE, 0.9), center=(x, 1.9, 0)))
    for y in (0.55, 1.45):
        m.merge(box((9.6, 0.06, 0.06), IRON, center=(0, y, 0)))
    x = -4.6
    i = 0
    while x < 4.7:
        bar = box((0.05, 1.3, 0.05), IRON, center=(0, 0.35, 0))
        bar.merge(prism(0.06, 0.14, 4, IRON, center=(0, 1.65, 0), top_radius=0.0, phase=math.pi / 4))
        if i == 13:
            bar.rotate_z(14)
        m.merge(bar.translate(x, 0, 0))
        x += 0.4
        i += 1
    return m


def grave_lantern():
    """A grave lantern on a short stone post: four iron corner posts round the glass and a pointed cap."""
    m = box((0.3, 0.7, 0.3), STONE)
    for x in (-0.14, 0.14):
        for z in (-0.14, 0.14):
            m.merge(box((0.04, 0.3, 0.04), IRON, center=(x, 0.7, z)))
    m.merge(prism(0.24, 0.16, 4, IRON, center=(0, 1.0, 0), top_radius=0.0, phase=math.pi / 4))
    return m


def grave_lantern_glow():
    """The lantern's glass, lit by the candle inside."""
    return box((0.24, 0.3, 0.24), LAMP, center=(0, 0.7, 0))


def chapel_glow():
    """Candles left burning on the roofless chapel's floor (seen from above) and their light in its empty
    window; placed like the chapel itself (the light through its doorway is a `window_spill`)."""
    m = Mesh()
    for x, z in ((-0.3, 3.6), (0.25, 3.9), (0.0, 3.3), (0.5, 3.5)):
        m.merge(box((0.08, 0.22, 0.08), (1.0, 0.95, 0.8), center=(x, 0.02, z)))
    m.merge(box((1.1, 1.1, 0.04), shade(LAMP, 0.8), center=(-2.8, 2.85, 6.33)))
    return m


def tree_dead_small():
    """A small dead tree: a crooked trunk and a few bare branches."""
    bark = (0.55, 0.48, 0.42)
    r = Rand(73)
    m = prism(0.14, 2.2, 6, bark, top_radius=0.07)
    for i in range(5):
        a = r.range(0, 360)
        h = r.range(1.2, 2.1)
        reach = r.range(0.7, 1.3)
        tip = (math.sin(math.radians(a)) * reach, h + r.range(0.3, 0.8), math.cos(math.radians(a)) * reach)
        m.merge(slab((0, h, 0), tip, 0.07, 0.07, bark))
    return m


# --- the old gas station ---------------------------------------------------------------------------------

def price_sign():
    """The station's price sign on two legs by the road: a tall board with its panel still lit."""
    m = combine(box((0.25, 4.2, 0.25), METAL, center=(-0.8, 0, 0)), box((0.25, 4.2, 0.25), METAL, center=(0.8, 0, 0)))
    m.merge(box((2.4, 2.0, 0.3), (0.95, 0.95, 0.95), center=(0, 3.4, 0)))
    return m


def price_sign_glow():
    """The price sign's lit panel, front and back."""
    return combine(box((2.1, 1.1, 0.04), TUBE, center=(0, 4.2, 0.16)), box((2.1, 1.1, 0.04), TUBE,
                                                                          center=(0, 4.2, -0.16)))


def shop_front_glow():
    """The shop's glass front, lit from inside by what tubes still work, and its sign."""
    d = 7.0
    m = Mesh()
    for x in (-4.0, -1.5, 2.5):
        m.merge(box((2.1, 1.9, 0.04), TUBE, center=(x, 0.65, d / 2 + 0.06)))
    m.merge(box((4.8, 0.9, 0.04), (1.0, 0.6, 0.45), center=(0, 4.05, d / 2 - 0.03)))
    return m


def oil_drums():
    """A huddle of oil drums, one on its side, and a stack of old tyres."""
    m = Mesh()
    for x, z in ((0, 0), (0.65, 0.15), (0.3, 0.65)):
        m.merge(prism(0.3, 0.9, 8, (0.85, 0.5, 0.35), center=(x, 0, z)))
        m.merge(prism(0.31, 0.04, 8, shade((0.85, 0.5, 0.35), 0.7), center=(x, 0.88, z)))
    m.merge(place(prism(0.3, 0.9, 8, (0.6, 0.65, 0.75)), (-0.6, 0.3, 0.9), rot_z=90, rot_y=25))
    for i in range(4):
        m.merge(prism(0.38, 0.22, 8, RUBBER, center=(1.6, i * 0.22, -0.6)))
    return m


MODELS = {
    "hedge_long": hedge_long,
    "car_hatchback": car_hatchback,
    "car_pickup": car_pickup,
    "street_lamp": street_lamp,
    "street_lamp_glow": street_lamp_glow,
    "house_two_storey_glow": house_two_storey_glow,
    "house_bungalow_glow": house_bungalow_glow,
    "window_spill": window_spill,
    "trash_bins": trash_bins,
    "graves_scattered": graves_scattered,
    "iron_fence": iron_fence,
    "grave_lantern": grave_lantern,
    "grave_lantern_glow": grave_lantern_glow,
    "chapel_glow": chapel_glow,
    "tree_dead_small": tree_dead_small,
    "price_sign": price_sign,
    "price_sign_glow": price_sign_glow,
    "shop_front_glow": shop_front_glow,
    "oil_drums": oil_drums,
}
