#!/usr/bin/env python3
"""Writes the program's artwork (SVG) into this folder. Run it after a change."""
import math, os

HERE = os.path.dirname(os.path.abspath(__file__))

def write(name, text):
    with open(os.path.join(HERE, name), "w") as f:
        f.write(text)

def gear(cx, cy, r_out, r_in, teeth, hole):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = r_out if i % 4 in (1, 2) else r_in
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return (f'<polygon points="{" ".join(pts)}" fill="#fff"/>'
            f'<circle cx="{cx}" cy="{cy}" r="{hole}" fill="url(#face)"/>')

# Symbols in a 100 x 100 box, drawn in white over the coloured disc.
SYMBOLS = {
    "sms": '''
      <path d="M24 30 h52 a6 6 0 0 1 6 6 v26 a6 6 0 0 1 -6 6 h-30 l-14 12 v-12 h-8 a6 6 0 0 1 -6 -6 v-26 a6 6 0 0 1 6 -6 z" fill="#fff"/>
      <path d="M26 35 l24 18 l24 -18" fill="none" stroke="url(#face)" stroke-width="4" stroke-linejoin="round"/>''',
    "settings": None,  # gear, drawn in code
    "phonebook": '''
      <rect x="28" y="20" width="44" height="60" rx="4" fill="#fff"/>
      <rect x="24" y="26" width="8" height="5" rx="2" fill="#fff" stroke="url(#face)" stroke-width="1.5"/>
      <rect x="24" y="40" width="8" height="5" rx="2" fill="#fff" stroke="url(#face)" stroke-width="1.5"/>
      <rect x="24" y="54" width="8" height="5" rx="2" fill="#fff" stroke="url(#face)" stroke-width="1.5"/>
      <rect x="24" y="68" width="8" height="5" rx="2" fill="#fff" stroke="url(#face)" stroke-width="1.5"/>
      <circle cx="52" cy="42" r="8" fill="url(#face)"/>
      <path d="M38 66 a14 12 0 0 1 28 0 z" fill="url(#face)"/>''',
    "connect": '''
      <path d="M16 50 h14" stroke="#fff" stroke-width="6" stroke-linecap="round"/>
      <path d="M30 34 h12 a16 16 0 0 1 0 32 h-12 z" fill="#fff"/>
      <path d="M84 50 h-14" stroke="#fff" stroke-width="6" stroke-linecap="round"/>
      <path d="M70 34 h-12 a16 16 0 0 0 0 32 h12 z" fill="#fff"/>
      <path d="M50 36 v28" stroke="url(#face)" stroke-width="2"/>''',
    "disconnect": '''
      <path d="M12 58 h12" stroke="#fff" stroke-width="6" stroke-linecap="round"/>
      <path d="M24 44 h8 a14 14 0 0 1 0 28 h-8 z" fill="#fff"/>
      <path d="M46 50 h8 M46 64 h8" stroke="#fff" stroke-width="5" stroke-linecap="round"/>
      <path d="M88 42 h-12" stroke="#fff" stroke-width="6" stroke-linecap="round"/>
      <path d="M76 28 h-8 a14 14 0 0 0 0 28 h8 z" fill="#fff"/>
      <path d="M44 26 l6 10 M56 22 l-2 12 M64 80 l-6 -10" stroke="#fff" stroke-width="3" stroke-linecap="round"/>''',
    "calls": '''
      <path d="M34 22 c4 -2 8 0 9 4 l5 12 c1 3 0 6 -3 8 l-5 3 c3 9 10 16 19 19 l3 -5 c2 -3 5 -4 8 -3 l12 5 c4 1 6 5 4 9 l-3 7 c-2 4 -6 6 -11 5 c-24 -5 -42 -23 -47 -47 c-1 -5 1 -9 5 -11 z" fill="#fff"/>
      <path d="M60 22 a20 20 0 0 1 18 18 M60 32 a10 10 0 0 1 8 8" fill="none" stroke="#fff" stroke-width="4" stroke-linecap="round"/>''',
    "iot": '''
      <path d="M30 70 a14 14 0 0 1 2 -28 a18 18 0 0 1 34 -4 a14 14 0 0 1 4 32 z" fill="#fff"/>
      <circle cx="50" cy="58" r="4" fill="url(#face)"/>
      <path d="M42 52 a11 11 0 0 1 16 0 M37 47 a18 18 0 0 1 26 0" fill="none" stroke="url(#face)" stroke-width="3.5" stroke-linecap="round"/>
      <path d="M50 70 v14 M40 84 h20" stroke="#fff" stroke-width="4" stroke-linecap="round"/>''',
    "terminal": '''
      <rect x="16" y="22" width="68" height="56" rx="6" fill="#fff"/>
      <rect x="20" y="32" width="60" height="42" rx="3" fill="#1d2733"/>
      <circle cx="23" cy="27" r="2" fill="#e0584f"/><circle cx="30" cy="27" r="2" fill="#e8b33c"/><circle cx="37" cy="27" r="2" fill="#5bbf5b"/>
      <path d="M26 42 l8 6 l-8 6" fill="none" stroke="#7ee07e" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>
      <text x="38" y="53" font-family="DejaVu Sans Mono, monospace" font-size="13" font-weight="bold" fill="#7ee07e">AT_</text>
      <path d="M26 62 h30 M26 68 h20" stroke="#7ee07e" stroke-width="2" opacity="0.6"/>''',
}

# Face colours (normal top, normal bottom); hot forms are lighter with a glow.
COLOURS = {
    "sms": ("#4aa3f0", "#1c5fae"),
    "settings": ("#9aa7b8", "#4b5869"),
    "phonebook": ("#f0a64a", "#b0611c"),
    "connect": ("#5fcf6a", "#217a2f"),
    "disconnect": ("#f06a5f", "#a8261e"),
    "calls": ("#4fd1b5", "#17806c"),
    "iot": ("#a77af0", "#5b2fae"),
    "terminal": ("#5c6f86", "#25313f"),
}

def lighten(hexc, f):
    r, g, b = (int(hexc[i:i + 2], 16) for i in (1, 3, 5))
    r, g, b = (int(c + (255 - c) * f) for c in (r, g, b))
    return f"#{r:02x}{g:02x}{b:02x}"

def button(name, size, hot):
    top, bottom = COLOURS[name]
    if hot:
        top, bottom = lighten(top, 0.35), lighten(bottom, 0.25)
    sym = SYMBOLS[name] if SYMBOLS[name] else gear(50, 50, 30, 22, 8, 10)
    glow = ('<circle cx="50" cy="50" r="47" fill="none" stroke="#fff7c0" stroke-width="3" opacity="0.9"/>'
            if hot else "")
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 100 100">
  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>
    </linearGradient>
    <radialGradient id="shine" cx="0.5" cy="0.2" r="0.6">
      <stop offset="0" stop-color="#fff" stop-opacity="0.45"/><stop offset="1" stop-color="#fff" stop-opacity="0"/>
    </radialGradient>
  </defs>
  <circle cx="50" cy="52" r="44" fill="#000" opacity="0.25"/>
  <circle cx="50" cy="50" r="44" fill="url(#face)" stroke="#ffffff" stroke-width="2.5"/>
  <circle cx="50" cy="50" r="44" fill="url(#shine)"/>
  <g transform="translate(50 50) scale(0.8) translate(-50 -50)">{sym}
  </g>
  {glow}
</svg>
'''

SIZES = {"sms": 120, "phonebook": 120, "calls": 120, "terminal": 120,
         "settings": 104, "connect": 104, "disconnect": 104, "iot": 104}

for name, size in SIZES.items():
    write(f"btn_{name}.svg", button(name, size, False))
    write(f"btn_{name}_hot.svg", button(name, size, True))

GRID = " ".join([f"M{i} 0 V400" for i in range(20, 400, 20)] + [f"M0 {i} H400" for i in range(20, 400, 20)])

write("background.svg", f'''<svg xmlns="http://www.w3.org/2000/svg" width="400" height="400" viewBox="0 0 400 400">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#e9f0f8"/><stop offset="1" stop-color="#b9cbe0"/>
    </linearGradient>
  </defs>
  <rect width="400" height="400" fill="url(#bg)"/>
  <path d="{GRID}" fill="none" stroke="#ffffff" stroke-width="1" opacity="0.5"/>
  <g fill="none" stroke="#8fa8c4" stroke-width="2" opacity="0.7">
    <path d="M70 130 V150 H130"/><path d="M330 130 V150 H275"/>
    <path d="M70 270 V250 H130"/><path d="M330 270 V250 H275"/>
    <path d="M200 122 V132"/><path d="M200 278 V268"/>
  </g>
  <rect x="130" y="132" width="145" height="136" rx="10" fill="#ffffff" opacity="0.8" stroke="#8fa8c4" stroke-width="1.5"/>
</svg>
''')

write("quillon.svg", '''<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <defs>
    <linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#4aa3f0"/><stop offset="1" stop-color="#1c5fae"/>
    </linearGradient>
  </defs>
  <rect x="4" y="4" width="56" height="56" rx="12" fill="url(#g)"/>
  <rect x="18" y="28" width="28" height="24" rx="3" fill="#fff"/>
  <g stroke="#fff" stroke-width="3" stroke-linecap="round">
    <path d="M22 28 v-4 M28 28 v-4 M36 28 v-4 M42 28 v-4"/>
    <path d="M32 24 V10"/>
  </g>
  <path d="M24 14 a11 11 0 0 1 16 0 M19 9 a18 18 0 0 1 26 0" fill="none" stroke="#fff" stroke-width="2.5" stroke-linecap="round"/>
  <text x="32" y="45" text-anchor="middle" font-family="DejaVu Sans, sans-serif" font-size="11" font-weight="bold" fill="#1c5fae">AT</text>
</svg>
''')

names = sorted(f for f in os.listdir(HERE) if f.endswith(".svg"))
write("quillon.qrc", "<RCC>\n  <qresource prefix=\"/res\">\n" +
      "".join(f"    <file>{n}</file>\n" for n in names) + "  </qresource>\n</RCC>\n")
