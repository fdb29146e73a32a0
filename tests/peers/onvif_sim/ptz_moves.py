"""The record of what the client asked the camera's PTZ and focus to do: each move,
Stop, preset, home and focus command with the elements its request held, in order.
With print_moves set (camera_sim.py --print-moves) each one is also printed as a
line on standard output ("PTZ ContinuousMove pan -0.50 tilt 0.00", "PTZ Stop")."""

import sys

from . import soap


def _vector(elem):
    """{'pan': x, 'tilt': y, 'zoom': z} of the elements present under elem."""
    out = {}
    pt = soap.child(elem, 'PanTilt')
    if pt is not None:
        out['pan'] = float(pt.get('x', 'nan'))
        out['tilt'] = float(pt.get('y', 'nan'))
    zoom = soap.child(elem, 'Zoom')
    if zoom is not None:
        out['zoom'] = float(zoom.get('x', 'nan'))
    return out


def _number(text):
    try:
        return float(text)
    except ValueError:
        return text


def describe(op, req):
    """The record of one request: op, tokens and the elements present."""
    entry = {'op': op}
    for name in ('ProfileToken', 'PresetToken', 'PresetName', 'VideoSourceToken'):
        el = soap.child(req, name)
        if el is not None:
            entry[name] = el.text or ''
    for name in ('Velocity', 'Translation', 'Position'):
        el = soap.child(req, name)
        if el is not None:
            entry[name] = _vector(el)
    speed = soap.child(req, 'Speed')
    if speed is not None:
        entry['Speed'] = _vector(speed)
    if op == 'Stop':
        for name in ('PanTilt', 'Zoom'):
            el = soap.child(req, name)
            if el is not None:
                entry[name] = (el.text or '').strip() == 'true'
    timeout = soap.child(req, 'Timeout')
    if timeout is not None:
        entry['Timeout'] = timeout.text or ''
    focus = soap.child(req, 'Focus')
    if focus is not None:
        for mode in ('Absolute', 'Relative', 'Continuous'):
            el = soap.child(focus, mode)
            if el is not None:
                entry['mode'] = mode
                for c in el:
                    entry[soap.local(c.tag)] = _number((c.text or '').strip())
    return entry


def line(entry):
    """One terminal line for a record."""
    op = entry['op']
    prefix = 'Focus' if op.startswith('Focus') else 'PTZ'
    name = op[5:] if op.startswith('Focus') else op
    parts = ['%s %s' % (prefix, name)]
    if 'mode' in entry:
        parts.append(entry['mode'].lower())
    for key in ('Velocity', 'Translation', 'Position'):
        v = entry.get(key, {})
        if 'pan' in v:
            parts.append('pan %.2f tilt %.2f' % (v['pan'], v['tilt']))
        if 'zoom' in v:
            parts.append('zoom %.2f' % v['zoom'])
    for key in ('Position', 'Distance', 'Speed'):
        if op.startswith('Focus') and key in entry and not isinstance(entry[key], dict):
            parts.append('%s %s' % (key.lower(), entry[key]))
    if 'PresetName' in entry:
        parts.append('"%s"' % entry['PresetName'])
    elif 'PresetToken' in entry:
        parts.append(entry['PresetToken'])
    return ' '.join(parts)


def record(st, op, req):
    entry = describe(op, req)
    if not hasattr(st, 'ptz_moves'):
        st.ptz_moves = []
    st.ptz_moves.append(entry)
    if getattr(st, 'print_moves', False):
        sys.stdout.write(line(entry) + '\n')
        sys.stdout.flush()
