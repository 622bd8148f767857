#!/usr/bin/python3
"""Draws the launcher's images into res/png and res/icon.

Run it after changing a drawing (Debian's python3-cairo, fonts-noto-cjk and
fonts-urw-base35):  /usr/bin/python3 res/tools/draw_images.py
The output is committed; the build only embeds it.
"""

import math
import os
import random

import cairo

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

WIDTH, HEIGHT = 1280, 725
CORNER = 26  # radius of the frame's cut-in corners
BROWSER = (800, 65, 400, 576)  # where the page sits over the picture
STATUS_TOP, STATUS_BOTTOM = 548, 602  # the strip that carries the status texts

GOLD_LIGHT = (0.97, 0.86, 0.56)
GOLD = (0.80, 0.62, 0.30)
GOLD_DARK = (0.52, 0.36, 0.14)
CJK_FONT = "Noto Sans CJK SC"
TITLE_FONT = "P052"


def hex_rgb(value):
    return tuple(int(value[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


def gold_gradient(x0, y0, x1, y1):
    gradient = cairo.LinearGradient(x0, y0, x1, y1)
    gradient.add_color_stop_rgb(0.0, *GOLD_LIGHT)
    gradient.add_color_stop_rgb(0.45, *GOLD)
    gradient.add_color_stop_rgb(0.55, *GOLD_DARK)
    gradient.add_color_stop_rgb(1.0, *GOLD_LIGHT)
    return gradient


def rounded_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def notched_rect(cr, x, y, w, h, r):
    """A rectangle whose corners are cut in by quarter circles, as on an old plaque."""
    cr.new_sub_path()
    cr.move_to(x + r, y)
    cr.line_to(x + w - r, y)
    cr.arc_negative(x + w, y, r, math.pi, math.pi / 2)
    cr.line_to(x + w, y + h - r)
    cr.arc_negative(x + w, y + h, r, 3 * math.pi / 2, math.pi)
    cr.line_to(x + r, y + h)
    cr.arc_negative(x, y + h, r, 0, 3 * math.pi / 2)
    cr.line_to(x, y + r)
    cr.arc_negative(x, y, r, math.pi / 2, 0)
    cr.close_path()


def diamond(cr, cx, cy, rx, ry):
    cr.move_to(cx, cy - ry)
    cr.line_to(cx + rx, cy)
    cr.line_to(cx, cy + ry)
    cr.line_to(cx - rx, cy)
    cr.close_path()


def ridge(rng, left, right, base, height, levels=7, smooth=0.55):
    """Points of a mountain ridge from left to right, by midpoint displacement; y stays
    between base - height and base."""
    heights = [rng.uniform(0.3, 0.7), rng.uniform(0.3, 0.7)]
    spread = 0.5
    for _ in range(levels):
        refined = []
        for a, b in zip(heights, heights[1:]):
            refined += [a, (a + b) / 2 + rng.uniform(-spread, spread)]
        heights = refined + [heights[-1]]
        spread *= smooth
    step = (right - left) / (len(heights) - 1)
    return [(left + i * step, base - height * min(max(h, 0.05), 1.0))
            for i, h in enumerate(heights)]


def fill_ridge(cr, points, bottom, colour_top, colour_bottom, top):
    cr.move_to(points[0][0], bottom)
    for x, y in points:
        cr.line_to(x, y)
    cr.line_to(points[-1][0], bottom)
    cr.close_path()
    gradient = cairo.LinearGradient(0, top, 0, bottom)
    gradient.add_color_stop_rgb(0, *colour_top)
    gradient.add_color_stop_rgb(1, *colour_bottom)
    cr.set_source(gradient)
    cr.fill()


def draw_sky(cr, rng):
    sky = cairo.LinearGradient(0, 0, 0, 470)
    sky.add_color_stop_rgb(0.0, *hex_rgb("#0a0c26"))
    sky.add_color_stop_rgb(0.45, *hex_rgb("#2a2156"))
    sky.add_color_stop_rgb(0.78, *hex_rgb("#7a3f63"))
    sky.add_color_stop_rgb(1.0, *hex_rgb("#e08a4a"))
    cr.set_source(sky)
    cr.paint()

    for _ in range(260):
        x, y = rng.uniform(0, WIDTH), rng.uniform(0, 330) ** 1.1 * 0.9
        r = rng.choice((0.6, 0.8, 1.0, 1.0, 1.4, 1.9))
        cr.set_source_rgba(1, 0.97, 0.9, rng.uniform(0.35, 0.95) * (1 - y / 420))
        cr.arc(x, y, r, 0, 2 * math.pi)
        cr.fill()

    moon_x, moon_y = 610, 150
    glow = cairo.RadialGradient(moon_x, moon_y, 30, moon_x, moon_y, 190)
    glow.add_color_stop_rgba(0, 1, 0.93, 0.78, 0.45)
    glow.add_color_stop_rgba(1, 1, 0.93, 0.78, 0)
    cr.set_source(glow)
    cr.arc(moon_x, moon_y, 190, 0, 2 * math.pi)
    cr.fill()
    disc = cairo.RadialGradient(moon_x - 14, moon_y - 14, 5, moon_x, moon_y, 48)
    disc.add_color_stop_rgb(0, 1.0, 0.98, 0.9)
    disc.add_color_stop_rgb(1, 0.93, 0.84, 0.66)
    cr.set_source(disc)
    cr.arc(moon_x, moon_y, 46, 0, 2 * math.pi)
    cr.fill()
    for dx, dy, r in ((-12, 8, 9), (14, -10, 6), (8, 18, 5), (-20, -16, 4)):
        cr.set_source_rgba(0.75, 0.66, 0.5, 0.35)
        cr.arc(moon_x + dx, moon_y + dy, r, 0, 2 * math.pi)
        cr.fill()


def draw_castle(cr):
    """A keep with towers on a crag, lit windows and banners."""
    dark = hex_rgb("#140f22")
    cr.set_source_rgb(*dark)
    cr.move_to(300, 540)
    cr.line_to(380, 385)
    cr.line_to(420, 372)
    cr.line_to(560, 372)
    cr.line_to(600, 392)
    cr.line_to(680, 540)
    cr.close_path()
    cr.fill()

    towers = [(400, 250, 34), (452, 290, 46), (512, 205, 40), (566, 275, 30)]
    for x, top, w in towers:
        cr.rectangle(x, top, w, 380 - top)
        cr.fill()
        cr.move_to(x - 6, top)
        cr.line_to(x + w / 2, top - w * 1.25)
        cr.line_to(x + w + 6, top)
        cr.close_path()
        cr.fill()
        cr.set_line_width(1.5)
        cr.move_to(x + w / 2, top - w * 1.25)
        cr.line_to(x + w / 2, top - w * 1.25 - 20)
        cr.stroke()
        cr.move_to(x + w / 2, top - w * 1.25 - 20)
        cr.line_to(x + w / 2 + 14, top - w * 1.25 - 16)
        cr.line_to(x + w / 2, top - w * 1.25 - 12)
        cr.close_path()
        cr.fill()
    cr.rectangle(400, 320, 200, 60)
    cr.fill()
    for x in range(400, 600, 12):
        cr.rectangle(x, 312, 7, 9)
        cr.fill()

    windows = [(410, 270), (418, 300), (465, 310), (470, 340), (522, 230), (530, 262),
               (522, 300), (575, 295), (440, 345), (548, 340)]
    for x, y in windows:
        glow = cairo.RadialGradient(x + 3, y + 5, 1, x + 3, y + 5, 14)
        glow.add_color_stop_rgba(0, 1, 0.75, 0.35, 0.55)
        glow.add_color_stop_rgba(1, 1, 0.75, 0.35, 0)
        cr.set_source(glow)
        cr.arc(x + 3, y + 5, 14, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(1, 0.84, 0.48)
        cr.rectangle(x, y, 6, 10)
        cr.fill()
        cr.arc(x + 3, y, 3, math.pi, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(*dark)


def mist_band(cr, top, bottom, colour, peak):
    """Haze across the picture, thickest a little below the middle of its band."""
    mist = cairo.LinearGradient(0, top, 0, bottom)
    mist.add_color_stop_rgba(0, *colour, 0)
    mist.add_color_stop_rgba(0.6, *colour, peak)
    mist.add_color_stop_rgba(1, *colour, 0)
    cr.set_source(mist)
    cr.rectangle(0, top, WIDTH, bottom - top)
    cr.fill()


def draw_land(cr, rng):
    far = ridge(rng, -10, WIDTH + 10, 450, 230, smooth=0.6)
    fill_ridge(cr, far, 520, hex_rgb("#5b4a7e"), hex_rgb("#8a5a74"), 280)
    mist_band(cr, 360, 520, (1, 0.8, 0.7), 0.25)

    draw_castle(cr)

    mid = ridge(rng, -10, WIDTH + 10, 520, 150, smooth=0.5)
    fill_ridge(cr, mid, 600, hex_rgb("#2c2449"), hex_rgb("#1c1730"), 390)
    mist_band(cr, 440, 540, (0.75, 0.7, 0.95), 0.16)

    near = ridge(rng, -10, WIDTH + 10, 600, 80, levels=6, smooth=0.45)
    fill_ridge(cr, near, HEIGHT, hex_rgb("#15111f"), hex_rgb("#07060b"), 520)

    # Moonlight on the lake below the ridge.
    lake = cairo.LinearGradient(0, 606, 0, HEIGHT)
    lake.add_color_stop_rgba(0, 0.22, 0.2, 0.4, 0)
    lake.add_color_stop_rgba(0.08, 0.22, 0.2, 0.4, 0.5)
    lake.add_color_stop_rgba(1, 0.05, 0.04, 0.1, 0.2)
    cr.set_source(lake)
    cr.rectangle(0, 606, WIDTH, HEIGHT - 606)
    cr.fill()
    for i in range(34):
        y = 618 + i * 3.1
        half = rng.uniform(8, 46) * (1 - i / 48)
        x = 610 + rng.uniform(-14, 14)
        cr.set_source_rgba(1, 0.9, 0.7, 0.5 * (1 - i / 34))
        cr.rectangle(x - half, y, 2 * half, 1.2)
        cr.fill()

    # Pines along the near ridge.
    cr.set_source_rgb(*hex_rgb("#0b0912"))
    for x, y in near:
        if 780 < x < 1230 or rng.random() < 0.4:
            continue
        h = rng.uniform(18, 44)
        cr.move_to(x, y - h)
        cr.line_to(x + h * 0.22, y + 4)
        cr.line_to(x - h * 0.22, y + 4)
        cr.close_path()
        cr.fill()


def draw_vignette(cr):
    vignette = cairo.RadialGradient(400, 330, 250, 560, 380, 900)
    vignette.add_color_stop_rgba(0, 0, 0, 0, 0)
    vignette.add_color_stop_rgba(1, 0, 0, 0, 0.7)
    cr.set_source(vignette)
    cr.paint()
    top = cairo.LinearGradient(0, 0, 0, 90)
    top.add_color_stop_rgba(0, 0.02, 0.02, 0.06, 0.75)
    top.add_color_stop_rgba(1, 0.02, 0.02, 0.06, 0)
    cr.set_source(top)
    cr.rectangle(0, 0, WIDTH, 90)
    cr.fill()


def draw_title(cr):
    cr.select_font_face(TITLE_FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(88)
    x, y = 62, 140
    cr.move_to(x, y)
    cr.text_path("Velkar")
    path = cr.copy_path()
    cr.new_path()

    for blur, alpha in ((14, 0.10), (9, 0.16), (5, 0.25)):
        cr.append_path(path)
        cr.set_line_width(blur)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.set_source_rgba(1.0, 0.7, 0.3, alpha)
        cr.stroke()
    cr.append_path(path)
    cr.set_line_width(4)
    cr.set_source_rgb(*hex_rgb("#2a1606"))
    cr.stroke_preserve()
    cr.set_source(gold_gradient(0, y - 70, 0, y + 8))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(1, 0.96, 0.8, 0.6)
    cr.stroke()

    # A divider under the title with a gem in the middle.
    extents_width = 270
    cy = y + 26
    line = cairo.LinearGradient(x, 0, x + extents_width, 0)
    line.add_color_stop_rgba(0, *GOLD, 0)
    line.add_color_stop_rgba(0.5, *GOLD_LIGHT, 1)
    line.add_color_stop_rgba(1, *GOLD, 0)
    cr.set_source(line)
    cr.rectangle(x, cy - 1, extents_width, 2)
    cr.fill()
    diamond(cr, x + extents_width / 2, cy, 9, 7)
    cr.set_source_rgb(*hex_rgb("#b0202a"))
    cr.fill_preserve()
    cr.set_line_width(1.5)
    cr.set_source_rgb(*GOLD_LIGHT)
    cr.stroke()


def draw_corner_flourish(cr, x, y, sx, sy):
    """Gold filigree in the corner at (x, y), opening toward (sx, sy)."""
    cr.save()
    cr.translate(x, y)
    cr.scale(sx, sy)
    cr.set_line_width(2)
    cr.set_source_rgb(*GOLD)
    cr.move_to(0, 46)
    cr.curve_to(0, 18, 18, 0, 46, 0)
    cr.stroke()
    cr.move_to(8, 34)
    cr.curve_to(14, 20, 20, 14, 34, 8)
    cr.stroke()
    diamond(cr, 14, 14, 5, 5)
    cr.set_source_rgb(*GOLD_LIGHT)
    cr.fill()
    cr.restore()


def draw_browser_panel(cr):
    x, y, w, h = BROWSER
    cr.save()
    shadow = 10
    for i in range(shadow, 0, -2):
        rounded_rect(cr, x - 6 - i, y - 6 - i + 4, w + 12 + 2 * i, h + 12 + 2 * i, 8 + i)
        cr.set_source_rgba(0, 0, 0, 0.07)
        cr.fill()
    rounded_rect(cr, x - 6, y - 6, w + 12, h + 12, 8)
    cr.set_source(gold_gradient(x, y - 6, x + w, y + h + 6))
    cr.fill()
    rounded_rect(cr, x - 3, y - 3, w + 6, h + 6, 6)
    cr.set_source_rgb(*hex_rgb("#1a1224"))
    cr.fill()
    cr.rectangle(x, y, w, h)
    panel = cairo.LinearGradient(0, y, 0, y + h)
    panel.add_color_stop_rgb(0, *hex_rgb("#1d1830"))
    panel.add_color_stop_rgb(1, *hex_rgb("#0e0b18"))
    cr.set_source(panel)
    cr.fill()

    # A faint crest shows until the page has loaded over it.
    cx, cy = x + w / 2, y + h / 2 - 20
    cr.set_source_rgba(*GOLD, 0.18)
    shield_path(cr, cx, cy, 70)
    cr.set_line_width(3)
    cr.stroke()
    cr.select_font_face(TITLE_FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(72)
    centred_text(cr, "V", cx, cy - 8)
    cr.restore()

    # The top bar behind the page and window buttons.
    bar = (780, 14, 470, 46)
    rounded_rect(cr, *bar, 10)
    cr.set_source_rgba(*hex_rgb("#120d1c"), 0.78)
    cr.fill_preserve()
    cr.set_line_width(1.2)
    cr.set_source_rgba(*GOLD, 0.8)
    cr.stroke()
    cr.set_source_rgba(*GOLD, 0.55)
    cr.rectangle(1126, 22, 1, 30)
    cr.fill()


def draw_status_strip(cr):
    """A dark band, fading at its edges, under the status texts."""
    band = cairo.LinearGradient(0, STATUS_TOP - 16, 0, STATUS_BOTTOM + 16)
    band.add_color_stop_rgba(0, 0.02, 0.02, 0.05, 0)
    band.add_color_stop_rgba(0.25, 0.02, 0.02, 0.05, 0.78)
    band.add_color_stop_rgba(0.75, 0.02, 0.02, 0.05, 0.78)
    band.add_color_stop_rgba(1, 0.02, 0.02, 0.05, 0)
    cr.push_group()
    cr.set_source(band)
    cr.rectangle(0, STATUS_TOP - 16, 790, STATUS_BOTTOM - STATUS_TOP + 32)
    cr.fill()
    line = cairo.LinearGradient(0, 0, 790, 0)
    line.add_color_stop_rgba(0, *GOLD, 0.85)
    line.add_color_stop_rgba(0.7, *GOLD, 0.45)
    line.add_color_stop_rgba(1, *GOLD, 0)
    cr.set_source(line)
    cr.rectangle(0, STATUS_BOTTOM + 2, 790, 1)
    cr.fill()
    cr.pop_group_to_source()
    fade = cairo.LinearGradient(0, 0, 790, 0)
    fade.add_color_stop_rgba(0, 0, 0, 0, 1)
    fade.add_color_stop_rgba(0.8, 0, 0, 0, 1)
    fade.add_color_stop_rgba(1, 0, 0, 0, 0)
    cr.mask(fade)


def draw_frame(cr):
    notched_rect(cr, 2, 2, WIDTH - 4, HEIGHT - 4, CORNER)
    cr.set_line_width(4)
    cr.set_source(gold_gradient(0, 0, WIDTH, HEIGHT))
    cr.stroke()
    notched_rect(cr, 9, 9, WIDTH - 18, HEIGHT - 18, CORNER + 2)
    cr.set_line_width(1.2)
    cr.set_source_rgba(*GOLD, 0.7)
    cr.stroke()
    inset = 14
    for x, y, sx, sy in ((inset, inset, 1, 1), (WIDTH - inset, inset, -1, 1),
                         (inset, HEIGHT - inset, 1, -1), (WIDTH - inset, HEIGHT - inset, -1, -1)):
        draw_corner_flourish(cr, x, y, sx, sy)


def draw_background():
    rng = random.Random(1734)
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, WIDTH, HEIGHT)
    cr = cairo.Context(surface)
    notched_rect(cr, 0, 0, WIDTH, HEIGHT, CORNER)
    cr.clip()
    draw_sky(cr, rng)
    draw_land(cr, rng)
    draw_vignette(cr)
    draw_title(cr)
    draw_status_strip(cr)
    draw_browser_panel(cr)
    draw_frame(cr)
    return surface


def move_to_centred(cr, text, cx, cy):
    """Moves to where `text` must start for its ink to centre on (cx, cy)."""
    ext = cr.text_extents(text)
    cr.move_to(cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing)


def centred_text(cr, text, cx, cy):
    move_to_centred(cr, text, cx, cy)
    cr.show_text(text)


def draw_page_button(label, hover):
    w, h = 78, 28
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(surface)
    rounded_rect(cr, 0.75, 0.75, w - 1.5, h - 1.5, 6)
    fill = cairo.LinearGradient(0, 0, 0, h)
    if hover:
        fill.add_color_stop_rgb(0, *hex_rgb("#f6dc8c"))
        fill.add_color_stop_rgb(0.5, *hex_rgb("#d6a84e"))
        fill.add_color_stop_rgb(1, *hex_rgb("#9c6c26"))
    else:
        fill.add_color_stop_rgb(0, *hex_rgb("#4a3320"))
        fill.add_color_stop_rgb(0.5, *hex_rgb("#2f2014"))
        fill.add_color_stop_rgb(1, *hex_rgb("#1c130b"))
    cr.set_source(fill)
    cr.fill_preserve()
    cr.set_line_width(1.5)
    cr.set_source_rgb(*(hex_rgb("#fff1c4") if hover else GOLD))
    cr.stroke()
    rounded_rect(cr, 3, 3, w - 6, h / 2 - 3, 4)
    cr.set_source_rgba(1, 1, 1, 0.22 if hover else 0.07)
    cr.fill()

    cr.select_font_face(CJK_FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(14)
    if not hover:
        cr.set_source_rgba(0, 0, 0, 0.6)
        centred_text(cr, label, w / 2 + 1, h / 2 + 1)
    cr.set_source_rgb(*(hex_rgb("#2b1906") if hover else hex_rgb("#f3e2b3")))
    centred_text(cr, label, w / 2, h / 2)
    return surface


def draw_window_button(glyph, hover):
    w, h = 33, 32
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    cr = cairo.Context(surface)
    cx, cy, r = w / 2, h / 2, 14.5
    cr.arc(cx, cy, r, 0, 2 * math.pi)
    if hover:
        fill = cairo.RadialGradient(cx, cy - 5, 2, cx, cy, r)
        if glyph == "close":
            fill.add_color_stop_rgb(0, *hex_rgb("#e2474c"))
            fill.add_color_stop_rgb(1, *hex_rgb("#8e1a1f"))
        else:
            fill.add_color_stop_rgb(0, *hex_rgb("#f6dc8c"))
            fill.add_color_stop_rgb(1, *hex_rgb("#a8782f"))
        cr.set_source(fill)
    else:
        cr.set_source_rgba(*hex_rgb("#1a1224"), 0.92)
    cr.fill_preserve()
    cr.set_line_width(1.6)
    cr.set_source_rgb(*(hex_rgb("#fff1c4") if hover else GOLD))
    cr.stroke()

    if hover:
        ink = (1, 0.96, 0.9) if glyph == "close" else hex_rgb("#2b1906")
    else:
        ink = GOLD_LIGHT
    cr.set_source_rgb(*ink)
    cr.set_line_width(2.4)
    cr.set_line_cap(cairo.LINE_CAP_ROUND)
    if glyph == "close":
        d = 5.5
        cr.move_to(cx - d, cy - d)
        cr.line_to(cx + d, cy + d)
        cr.move_to(cx + d, cy - d)
        cr.line_to(cx - d, cy + d)
    else:
        cr.move_to(cx - 6.5, cy + 1)
        cr.line_to(cx + 6.5, cy + 1)
    cr.stroke()
    return surface


def shield_path(cr, cx, cy, size):
    top = cy - size
    cr.move_to(cx, top)
    cr.curve_to(cx + size * 0.5, top + size * 0.18, cx + size * 0.8, top + size * 0.12,
                cx + size * 0.86, top + size * 0.1)
    cr.curve_to(cx + size * 0.9, cy + size * 0.3, cx + size * 0.55, cy + size * 0.8,
                cx, cy + size)
    cr.curve_to(cx - size * 0.55, cy + size * 0.8, cx - size * 0.9, cy + size * 0.3,
                cx - size * 0.86, top + size * 0.1)
    cr.curve_to(cx - size * 0.8, top + size * 0.12, cx - size * 0.5, top + size * 0.18,
                cx, top)
    cr.close_path()


def draw_icon():
    size = 256
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    cr = cairo.Context(surface)
    cx, cy = size / 2, size / 2 + 4
    shield_path(cr, cx, cy, 118)
    cr.set_source(gold_gradient(0, 0, size, size))
    cr.fill()
    shield_path(cr, cx, cy + 2, 104)
    field = cairo.RadialGradient(cx, cy - 40, 10, cx, cy, 130)
    field.add_color_stop_rgb(0, *hex_rgb("#4a3483"))
    field.add_color_stop_rgb(1, *hex_rgb("#140f2c"))
    cr.set_source(field)
    cr.fill()

    cr.select_font_face(TITLE_FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(150)
    move_to_centred(cr, "V", cx, cy - 6)
    cr.text_path("V")
    cr.set_line_width(6)
    cr.set_source_rgb(*hex_rgb("#1c0f04"))
    cr.stroke_preserve()
    cr.set_source(gold_gradient(0, cy - 70, 0, cy + 70))
    cr.fill()
    diamond(cr, cx, cy - 86, 11, 9)
    cr.set_source_rgb(*hex_rgb("#c8262f"))
    cr.fill_preserve()
    cr.set_line_width(2)
    cr.set_source_rgb(*GOLD_LIGHT)
    cr.stroke()
    return surface


def save(surface, folder, name):
    path = os.path.join(RES, folder, f"{name}.png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    surface.write_to_png(path)


def main():
    save(draw_background(), "png", 134)
    # Page buttons: normal image, then the one shared by hover and pressed.
    for normal, hover, label in ((144, 146, "游戏官网"), (147, 148, "常见问题"),
                                 (141, 143, "官方首页")):
        save(draw_page_button(label, False), "png", normal)
        save(draw_page_button(label, True), "png", hover)
    for normal, hover, glyph in ((149, 150, "minimize"), (133, 151, "close")):
        save(draw_window_button(glyph, False), "png", normal)
        save(draw_window_button(glyph, True), "png", hover)
    save(draw_icon(), "icon", 132)


if __name__ == "__main__":
    main()
