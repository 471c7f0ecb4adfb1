#!/usr/bin/env python3
"""Writes the N-four-bar models A02-N<N>.mlr of this folder (python3 fourbars.py 2 10 40)."""
import sys


def model(n):
    out = []
    w = out.append
    w('set modelName = "A02-N%d";' % n)
    w('set remark = "N-four-bar, N = %d: %d vertical cranks on ground pins joined at their tips by %d horizontal '
      'couplers, 20 s";' % (n, n + 1, n))
    w('set units = SI;')
    w('')
    w('// Written by fourbars.py. The cranks stand on ground pins at (i, 0), i = 0..N, up to (i, 1); coupler i joins')
    w('// the tips of cranks i-1 and i. Every link is a uniform rod of 1 m and 1 kg; the mechanism moves in the')
    w('// x-y plane, every pin turns about z, gravity pulls along -y.')
    w('scalar gEarth "gravity" = 9.81 [m/s^2];')
    w('scalar mRod "rod mass" = 1 [kg];')
    w('scalar Irod "central inertia of a rod across it" = 0.083333333333333333 [kg m2];')
    w('// A rod has no inertia about its own axis; the solver takes no less than 1e-9, and rounding takes some of')
    w('// it off a rod far from the origin: 1e-8 (the motion is planar, about z, and does not feel it).')
    w('scalar Iaxial "central inertia of a rod about its axis" = 1e-8 [kg m2];')
    w('tensor crankInertia = mainTensor(Irod, Iaxial, Irod);')
    w('tensor couplerInertia = mainTensor(Iaxial, Irod, Irod);')
    w('')
    w('body base "ground" = body();')
    w('vector az = vector(0, 0, 1);')
    for i in range(n + 1):
        w('point A%d = point(%d [m], 0 [m], 0 [m]);' % (i, i))
    w('body base < (az, %s);' % ', '.join('A%d' % i for i in range(n + 1)))
    w('')
    for i in range(n + 1):
        w('body crank%d = body();' % i)
        w('point B%d = point(%d [m], 1 [m], 0 [m]);' % (i, i))
        w('point crankCentre%d = point(%d [m], 0.5 [m], 0 [m]);' % (i, i))
        w('node crankNode%d = node(crankCentre%d, 0 [rad], 0 [rad], 0 [rad]);' % (i, i))
        w('MIP crankMass%d = massNode(crankNode%d, mRod, crankInertia);' % (i, i))
        w('body crank%d < (B%d, crankCentre%d, crankNode%d, crankMass%d);' % (i, i, i, i, i))
    w('')
    for i in range(1, n + 1):
        w('body coupler%d = body();' % i)
        w('point couplerCentre%d = point(%.1f [m], 1 [m], 0 [m]);' % (i, i - 0.5))
        w('node couplerNode%d = node(couplerCentre%d, 0 [rad], 0 [rad], 0 [rad]);' % (i, i))
        w('MIP couplerMass%d = massNode(couplerNode%d, mRod, couplerInertia);' % (i, i))
        w('body coupler%d < (couplerCentre%d, couplerNode%d, couplerMass%d);' % (i, i, i, i))
    w('')
    w('// Every crank on its ground pin; coupler i on the tip of crank i-1; the loop closed at B_i.')
    for i in range(n + 1):
        w('joint ground%d = rotational(base, crank%d, A%d, az);' % (i, i, i))
    for i in range(1, n + 1):
        w('joint pin%d = rotational(crank%d, coupler%d, B%d, az);' % (i, i - 1, i, i - 1))
        w('joint closing%d = rotational(crank%d, coupler%d, B%d, az);' % (i, i, i, i))
    w('')
    w('// The cranks start turning at -1 rad/s, so that the tip B0 of the first one moves at vx = +1 m/s.')
    w('condition start = rotVelocity(base, az, crank0, -1 [rad/s], velComponents = oneComponent:);')
    w('')
    w('command run = constRK4(20 [s], 0.01 [s], stepOut = 5);')
    w('')
    w('vector down = vector(0, -1, 0);')
    w('gravity earth = parallel(down, g = gEarth);')
    w('set ground = base;')
    return '\n'.join(out) + '\n'


for arg in sys.argv[1:] or ['2', '10', '40']:
    n = int(arg)
    with open('A02-N%d.mlr' % n, 'w') as f:
        f.write(model(n))
