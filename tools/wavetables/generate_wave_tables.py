#!/usr/bin/env python3
"""Writes Shared/core/sync/KxWaveTableData.cpp: the nine single-cycle wave tables
(1024 points plus a guard point each) and their step tables, as float literals.

The plain shapes (sine, RM saw, square and triangle) follow their formulas. The
analog-style shapes are drawn from a few segments each so that they pass through
the key points their users were tuned with (level at the edges, peaks, zero
crossings). Run from the repository root: python3 tools/wavetables/generate_wave_tables.py
"""
import math
import struct
import sys

N = 1024
LEN = N + 1


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def quadratic_through(y0, y1, u0):
    """a + b u + c u^2 with f(0) = y0, f(1) = y1 and f(u0) = 0."""
    a = y0
    c = (-y0 - (y1 - y0) * u0) / (u0 * u0 - u0)
    b = y1 - y0 - c
    return lambda u: a + b * u + c * u * u


def linear(x0, y0, x1, y1):
    return lambda i: y0 + (y1 - y0) * (i - x0) / (x1 - x0)


def quarter_sine(y0, y1, x0, x1):
    """Rises (or falls) from y0 at x0 to y1 at x1 with zero slope at x1."""
    return lambda i: y0 + (y1 - y0) * math.sin(math.pi / 2 * (i - x0) / (x1 - x0))


def quarter_cosine(y0, x0, x1):
    """Leaves y0 at x0 with zero slope and reaches 0 at x1."""
    return lambda i: y0 * math.cos(math.pi / 2 * (i - x0) / (x1 - x0))


def accelerating(y0, y1, x0, x1):
    return lambda i: y0 + (y1 - y0) * ((i - x0) / (x1 - x0)) ** 2


def piecewise(segments, keys):
    t = [0.0] * N
    for lo, hi, fn in segments:
        for i in range(lo, hi + 1):
            t[i] = fn(i)
    for i, v in keys.items():
        t[i] = v
    return [f32(v) for v in t]


def saw():
    fall = quadratic_through(0.99997, -0.80069, (481 - 1) / 1021)
    return piecewise([(1, 1022, lambda i: fall((i - 1) / 1021))],
                     {0: 0.98145, 1: 0.99997, 1022: -0.80069, 1023: -0.48760})


def sine():
    return [f32(math.sin(2 * math.pi * i / N)) for i in range(N)]


def square():
    return piecewise([(0, 510, linear(0, 0.99796, 510, 0.6935)),
                      (512, 1023, linear(512, -0.99814, 1023, -0.6936))],
                     {511: 0.6154})


def triangle():
    return piecewise([(0, 278, quarter_sine(0.0031, 0.91931, 0, 278)),
                      (278, 512, quarter_cosine(0.91931, 278, 512)),
                      (512, 791, quarter_sine(0.0, -0.91937, 512, 791)),
                      (791, 1023, lambda i: -0.0024 + (-0.91937 + 0.0024) *
                       math.cos(math.pi / 2 * (i - 791) / (1023 - 791)))],
                     {0: 0.0031, 278: 0.91931, 512: 0.0, 791: -0.91937, 1023: -0.0024})


def square_alias():
    return piecewise([(0, 19, quarter_sine(0.12726, 0.99765, 0, 19)),
                      (19, 500, linear(19, 0.99765, 500, 0.6912)),
                      (500, 512, quarter_cosine(0.6912, 500, 512)),
                      (512, 531, quarter_sine(0.0, -0.99762, 512, 531)),
                      (531, 1000, linear(531, -0.99762, 1000, -0.7159)),
                      (1000, 1023, accelerating(-0.7159, -0.181244, 1000, 1023))],
                     {0: 0.12726, 19: 0.99765, 500: 0.6912, 512: 0.0, 531: -0.99762,
                      1000: -0.7159, 1023: -0.181244})


def saw_alias():
    fall = quadratic_through(0.99664, -0.76251, (485 - 5) / 948)
    return piecewise([(0, 5, quarter_sine(0.20563, 0.99664, 0, 5)),
                      (5, 953, lambda i: fall((i - 5) / 948)),
                      (953, 1023, accelerating(-0.76251, -0.282715, 953, 1023))],
                     {0: 0.20563, 5: 0.99664, 953: -0.76251, 1023: -0.282715})


def saw_rm():
    return [f32(1.0 - i / 512) for i in range(N)]


def square_rm():
    return [1.0 if i < 512 else -1.0 for i in range(N)]


def triangle_rm():
    def tri(i):
        if i <= 256:
            return i / 256
        if i <= 768:
            return 2 - i / 256
        return i / 256 - 4
    return [f32(tri(i)) for i in range(N)]


TABLES = [
    ('saw', saw), ('sine', sine), ('square with droop', square), ('rounded triangle', triangle),
    ('square with rounded edges', square_alias), ('saw with rounded reset', saw_alias),
    ('plain saw', saw_rm), ('plain square', square_rm), ('plain triangle', triangle_rm),
]


def build():
    values, steps = [], []
    for k, (_, fn) in enumerate(TABLES):
        t = fn()
        assert len(t) == N
        t = t + [t[0]]  # guard point
        s = [f32(t[i + 1] - t[i]) for i in range(N)]
        if k in (4, 5):
            s[N - 1] = f32(0.0 - t[N - 1])
        s.append(s[0] if k <= 5 else 0.0)
        values.append(t)
        steps.append(s)
    return values, steps


def literal(v):
    if v == 0.0:
        return '0.0f' if math.copysign(1.0, v) > 0 else '-0.0f'
    text = '%.9g' % v
    assert f32(float(text)) == v
    if 'e' not in text and '.' not in text:
        text += '.0'
    return text + 'f'


def emit(out, name, tables):
    out.write('const float %s[kWaveTableCount * kWaveTableLength] = {\n' % name)
    for k, t in enumerate(tables):
        out.write('    // %d: %s\n' % (k, TABLES[k][0]))
        for row in range(0, LEN, 8):
            out.write('    ' + ', '.join(literal(v) for v in t[row:row + 8]) + ',\n')
    out.write('};\n')


def main():
    values, steps = build()
    path = sys.argv[1] if len(sys.argv) > 1 else 'Shared/core/sync/KxWaveTableData.cpp'
    with open(path, 'w') as out:
        out.write('// Generated by tools/wavetables/generate_wave_tables.py; do not edit.\n')
        out.write('#include "KxWaveTables.h"\n\n')
        emit(out, 'audiotable', values)
        out.write('\n')
        emit(out, 'audiotablestep', steps)


if __name__ == '__main__':
    main()
