"""Relay outputs of the device management service (ver10 device WSDL).

Control key (POST /sim/control): relays  list of {"token", "mode", "delay", "idle",
"state"} replacing the camera's relay outputs (delay as an xs:duration, "PT5S").
/sim/state section "relays": each relay's settings, its logical state and how many
settings and state changes it received. With --print-settings each change prints a
"setting:" line.
"""

from . import device_network, registry, soap
from .device import SERVICE
from .soap import x


def relays(st):
    with st.lock:
        if not hasattr(st, 'relays'):
            st.relays = [
                {'token': 'Relay_1', 'mode': 'Bistable', 'delay': 'PT0S', 'idle': 'closed', 'state': 'inactive'},
                {'token': 'Relay_2', 'mode': 'Monostable', 'delay': 'PT5S', 'idle': 'open', 'state': 'inactive'},
            ]
        return st.relays


def find(st, token):
    for r in relays(st):
        if r['token'] == token:
            return r
    raise soap.Fault('ter:InvalidArgVal/ter:RelayToken', 'no relay output %s' % token)


@SERVICE.op('GetRelayOutputs')
def get_relay_outputs(st, req, ctx):
    return ''.join('<tds:RelayOutputs token="%s"><tt:Properties><tt:Mode>%s</tt:Mode><tt:DelayTime>%s'
                   '</tt:DelayTime><tt:IdleState>%s</tt:IdleState></tt:Properties></tds:RelayOutputs>'
                   % (x(r['token']), r['mode'], r['delay'], r['idle']) for r in relays(st))


def update(st, token, properties):
    """Applies a relay's Properties element (shared with the device IO service)."""
    relay = find(st, token)
    mode = soap.text(properties, 'Mode')
    idle = soap.text(properties, 'IdleState')
    if mode not in ('Bistable', 'Monostable') or idle not in ('open', 'closed'):
        raise soap.Fault('ter:InvalidArgVal', 'bad relay settings')
    relay.update(mode=mode, delay=soap.text(properties, 'DelayTime'), idle=idle)
    relay['sets'] = relay.get('sets', 0) + 1
    device_network.tell(st, 'relay %s mode %s delay %s idle %s' % (token, mode, relay['delay'], idle))


def set_state(st, token, state):
    relay = find(st, token)
    if state not in ('active', 'inactive'):
        raise soap.Fault('ter:InvalidArgVal', 'bad logical state %s' % state)
    relay['state'] = state
    relay['switches'] = relay.get('switches', 0) + 1
    device_network.tell(st, 'relay %s %s' % (token, state))


@SERVICE.op('SetRelayOutputSettings')
def set_relay_output_settings(st, req, ctx):
    update(st, soap.text(req, 'RelayOutputToken'), soap.child(req, 'Properties'))
    return ''


@SERVICE.op('SetRelayOutputState')
def set_relay_output_state(st, req, ctx):
    set_state(st, soap.text(req, 'RelayOutputToken'), soap.text(req, 'LogicalState'))
    return ''


def control(server, cfg):
    st = server.state
    if 'relays' in cfg:
        with st.lock:
            st.relays = [dict(r) for r in cfg['relays']]


def report(server):
    return [dict(r) for r in relays(server.state)]


registry.CONTROL_HOOKS.append(control)
registry.STATE_SECTIONS['relays'] = report
