"""Per-operation faults: control key fault_ops {operation: fault value} makes the
named operations answer with that fault (the values the "fault" key takes:
"html", "fault:<Subcode>", "401loop", "slow:<ms>", "close"); the others answer
as usual. A null value clears one operation, an empty object all of them.
"""

from . import registry


def _control(server, cfg):
    ops = cfg.get('fault_ops')
    if ops is None:
        return
    with server.state.lock:
        current = dict(getattr(server.state, 'fault_ops', {}))
        if not ops:
            current = {}
        for name, value in ops.items():
            if value is None:
                current.pop(name, None)
            else:
                current[name] = str(value)
        server.state.fault_ops = current


def fault_for(server, op_name):
    """The fault value set for this operation, or None."""
    with server.state.lock:
        return getattr(server.state, 'fault_ops', {}).get(op_name)


registry.CONTROL_HOOKS.append(_control)
registry.STATE_SECTIONS['fault_ops'] = lambda server: dict(getattr(server.state, 'fault_ops', {}))
