"""Relay outputs of the device management service (ver10 device WSDL)."""

from . import soap
from .device import SERVICE
from .soap import x


def _relays(st):
    with st.lock:
        if not hasattr(st, 'relays'):
            st.relays = [
                {'token': 'Relay_1', 'mode': 'Bistable', 'delay': 'PT0S', 'idle': 'closed', 'state': 'inactive'},
                {'token': 'Relay_2', 'mode': 'Monostable', 'delay': 'PT5S', 'idle': 'open', 'state': 'inactive'},
            ]
        return st.relays


def _find(st, token):
    for r in _relays(st):
        if r['token'] == token:
            return r
    raise soap.Fault('ter:InvalidArgVal/ter:RelayToken', 'no relay output %s' % token)


@SERVICE.op('GetRelayOutputs')
def get_relay_outputs(st, req, ctx):
    return ''.join('<tds:RelayOutputs token="%s"><tt:Properties><tt:Mode>%s</tt:Mode><tt:DelayTime>%s'
                   '</tt:DelayTime><tt:IdleState>%s</tt:IdleState></tt:Properties></tds:RelayOutputs>'
                   % (x(r['token']), r['mode'], r['delay'], r['idle']) for r in _relays(st))


@SERVICE.op('SetRelayOutputSettings')
def set_relay_output_settings(st, req, ctx):
    relay = _find(st, soap.text(req, 'RelayOutputToken'))
    mode = soap.text(req, 'Properties', 'Mode')
    idle = soap.text(req, 'Properties', 'IdleState')
    if mode not in ('Bistable', 'Monostable') or idle not in ('open', 'closed'):
        raise soap.Fault('ter:InvalidArgVal', 'bad relay settings')
    relay.update(mode=mode, delay=soap.text(req, 'Properties', 'DelayTime'), idle=idle)
    return ''


@SERVICE.op('SetRelayOutputState')
def set_relay_output_state(st, req, ctx):
    relay = _find(st, soap.text(req, 'RelayOutputToken'))
    state = soap.text(req, 'LogicalState')
    if state not in ('active', 'inactive'):
        raise soap.Fault('ter:InvalidArgVal', 'bad logical state %s' % state)
    relay['state'] = state
    return ''

