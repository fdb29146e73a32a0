"""Door control service (ver10 door control WSDL): doors with their
capabilities and timings, their state and the door commands.

Door modes: each command sets DoorMode and the lock state. A door in
LockedDown or LockedOpen takes only its release (LockDownReleaseDoor,
LockOpenReleaseDoor), which returns it to Locked; other commands fail with
ter:Failure. AccessDoor makes the door Accessed for AccessTime seconds (the
door's ReleaseTime when none is given), then it returns to the mode it had.

Control key door_advance: seconds the door control clock moves on (the
camera's clock plus the sum of all advances). Paging and MaxLimit: pacs.py.
"""

from . import pacs, registry, soap
from .soap import x

SERVICE = registry.Service('doorcontrol', soap.NS['tdc'], 'tdc', '/onvif/doorcontrol_service', default=False)
KEY = 'doorcontrol'
CAPS = ('Access', 'AccessTimingOverride', 'Lock', 'Unlock', 'Block', 'DoubleLock', 'LockDown', 'LockOpen',
        'DoorMonitor', 'LockMonitor', 'DoubleLockMonitor', 'Alarm', 'Tamper', 'Fault')
TIMINGS = ('ReleaseTime', 'OpenTime', 'ExtendedReleaseTime', 'DelayTimeBeforeRelock', 'ExtendedOpenTime',
           'PreAlarmTime')
UNLOCKED_MODES = ('Unlocked', 'Accessed', 'LockedOpen')


def doors(st):
    return pacs.store(st).family('doors', 'Door')


def now(st):
    return st.now() + getattr(st, 'door_advance', 0)


@pacs.filler('doors', doors)
def made_up(i):
    token = 'Door_%d' % i
    return token, new_door({'token': token, 'name': 'Door %d' % i, 'description': None,
                            'caps': {c: True for c in CAPS}, 'type': 'pt:Door',
                            'timings': {'ReleaseTime': 'PT5S', 'OpenTime': 'PT10S'}})


def new_door(d):
    d.update({'mode': 'Locked', 'before_access': 'Locked', 'access_until': None})
    return d


def seconds(text):
    """Whole seconds of a simple xs:duration ("PT5S", "PT1M30S")."""
    total, num = 0, ''
    for ch in (text or '').upper().lstrip('P').replace('T', ''):
        if ch.isdigit():
            num += ch
        elif num:
            total += int(num) * {'H': 3600, 'M': 60, 'S': 1}.get(ch, 0)
            num = ''
    return total


def opt(e, name):
    return soap.text(e, name) if soap.child(e, name) is not None else None


def read_door(e):
    caps = soap.child(e, 'Capabilities')
    timings = soap.child(e, 'Timings')
    return {'token': e.get('token', ''), 'name': soap.text(e, 'Name'), 'description': opt(e, 'Description'),
            'caps': {c: (caps.get(c) == 'true') for c in CAPS} if caps is not None else {},
            'type': soap.text(e, 'DoorType'),
            'timings': {t: soap.text(timings, t) for t in TIMINGS if soap.child(timings, t) is not None}
            if timings is not None else {'ReleaseTime': 'PT0S', 'OpenTime': 'PT0S'}}


def info_body(d):
    out = '<tdc:Name>%s</tdc:Name>' % x(d['name'])
    if d['description'] is not None:
        out += '<tdc:Description>%s</tdc:Description>' % x(d['description'])
    out += '<tdc:Capabilities %s/>' % ' '.join('%s="%s"' % (c, 'true' if d['caps'].get(c) else 'false')
                                                for c in CAPS)
    return out


def info_xml(d):
    return '<tdc:DoorInfo token="%s">%s</tdc:DoorInfo>' % (x(d['token']), info_body(d))


def door_xml(d):
    timings = ''.join('<tdc:%s>%s</tdc:%s>' % (t, x(d['timings'][t]), t) for t in TIMINGS if t in d['timings'])
    return ('<tdc:Door token="%s">%s<tdc:DoorType>%s</tdc:DoorType><tdc:Timings>%s</tdc:Timings></tdc:Door>'
            % (x(d['token']), info_body(d), x(d['type']), timings))


def settle(st, d):
    """Ends an access whose time is over."""
    if d['mode'] == 'Accessed' and d['access_until'] is not None and now(st) >= d['access_until']:
        d['mode'] = d['before_access']
        d['access_until'] = None


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<tdc:Capabilities MaxLimit="%d" MaxDoors="100" DoorManagementSupported="true"/>'
            % pacs.store(st).limit_of(KEY))


@SERVICE.op('GetDoorInfoList')
def get_door_info_list(st, req, ctx):
    return pacs.paged(st, KEY, 'tdc', doors(st), req, info_xml)


@SERVICE.op('GetDoorInfo')
def get_door_info(st, req, ctx):
    return pacs.listed(st, KEY, doors(st), req, info_xml)


@SERVICE.op('GetDoorList')
def get_door_list(st, req, ctx):
    return pacs.paged(st, KEY, 'tdc', doors(st), req, door_xml)


@SERVICE.op('GetDoors')
def get_doors(st, req, ctx):
    return pacs.listed(st, KEY, doors(st), req, door_xml)


@SERVICE.op('GetDoorState')
def get_door_state(st, req, ctx):
    d = doors(st).need(soap.text(req, 'Token'))
    settle(st, d)
    lock = 'Unlocked' if d['mode'] in UNLOCKED_MODES else 'Locked'
    double = 'Locked' if d['mode'] == 'DoubleLocked' else 'Unlocked'
    return ('<tdc:DoorState><tdc:DoorPhysicalState>Closed</tdc:DoorPhysicalState>'
            '<tdc:LockPhysicalState>%s</tdc:LockPhysicalState>'
            '<tdc:DoubleLockPhysicalState>%s</tdc:DoubleLockPhysicalState><tdc:Alarm>Normal</tdc:Alarm>'
            '<tdc:Tamper><tdc:State>NotInTamper</tdc:State></tdc:Tamper>'
            '<tdc:Fault><tdc:State>NotInFault</tdc:State></tdc:Fault>'
            '<tdc:DoorMode>%s</tdc:DoorMode></tdc:DoorState>' % (lock, double, d['mode']))


def command(st, req, mode, allowed_from=None):
    d = doors(st).need(soap.text(req, 'Token'))
    settle(st, d)
    if allowed_from is not None:
        if d['mode'] != allowed_from:
            raise soap.Fault('ter:Failure', 'door %s is not %s' % (d['token'], allowed_from))
    elif d['mode'] in ('LockedDown', 'LockedOpen'):
        raise soap.Fault('ter:Failure', 'door %s is %s; only its release is accepted' % (d['token'], d['mode']))
    d['mode'] = mode
    d['access_until'] = None
    return d


@SERVICE.op('AccessDoor')
def access_door(st, req, ctx):
    d = doors(st).need(soap.text(req, 'Token'))
    settle(st, d)
    before = d['mode']
    text = soap.text(req, 'AccessTime')
    span = seconds(text) if text else seconds(d['timings'].get('ReleaseTime'))
    command(st, req, 'Accessed')
    if before != 'Accessed':
        d['before_access'] = before
    d['access_until'] = now(st) + span
    return ''


for _op, _mode, _from in (('LockDoor', 'Locked', None), ('UnlockDoor', 'Unlocked', None),
                          ('DoubleLockDoor', 'DoubleLocked', None), ('BlockDoor', 'Blocked', None),
                          ('LockDownDoor', 'LockedDown', None), ('LockDownReleaseDoor', 'Locked', 'LockedDown'),
                          ('LockOpenDoor', 'LockedOpen', None), ('LockOpenReleaseDoor', 'Locked', 'LockedOpen')):
    def _handler(st, req, ctx, mode=_mode, allowed_from=_from):
        command(st, req, mode, allowed_from)
        return ''
    SERVICE.op(_op)(_handler)


@SERVICE.op('CreateDoor')
def create_door(st, req, ctx):
    d = read_door(soap.child(req, 'Door'))
    if d['token']:
        raise soap.Fault('ter:InvalidArgVal', 'the camera gives the token of a new door')
    d['token'] = doors(st).new_token()
    doors(st).put(d['token'], new_door(d))
    return '<tdc:Token>%s</tdc:Token>' % x(d['token'])


def replace(st, req, must_exist):
    d = read_door(soap.child(req, 'Door'))
    if not d['token']:
        raise soap.Fault('ter:InvalidArgVal', 'no door token given')
    old = doors(st).need(d['token']) if must_exist else doors(st).items.get(d['token'])
    new_door(d)
    if old is not None:
        d.update({k: old[k] for k in ('mode', 'before_access', 'access_until')})
    doors(st).put(d['token'], d)
    return ''


@SERVICE.op('SetDoor')
def set_door(st, req, ctx):
    return replace(st, req, False)


@SERVICE.op('ModifyDoor')
def modify_door(st, req, ctx):
    return replace(st, req, True)


@SERVICE.op('DeleteDoor')
def delete_door(st, req, ctx):
    return pacs.delete(doors(st), req)


def control(server, cfg):
    if 'door_advance' in cfg:
        st = server.state
        with st.lock:
            st.door_advance = getattr(st, 'door_advance', 0) + float(cfg['door_advance'])


registry.CONTROL_HOOKS.append(control)
