"""Device management state the client changes (ver10 device WSDL): the clock's
type, daylight saving and time zone, the system log, reboots and factory resets,
and user passwords.

Control keys (POST /sim/control):
  system_log  text of the log GetSystemLog returns; null: a reply without text
  time_type   "Manual" | "NTP" (what GetSystemDateAndTime reports)
  tz          the raw TZ text reported, as written into the XML ("&lt;+08&gt;-8"); null: no TimeZone
  dst         true | false

/sim/state sections: "device_time" (type, dst, tz as sent, sets), "device_system"
(reboots, soft and hard resets, log reads) and "device_users" (name, level and
the SHA-256 of each password; never the password).

With --print-settings each change is printed as one "setting:" line on standard
output, passwords as "***".
"""

import calendar
import hashlib
import sys
import time

from . import device, registry, soap
from .soap import x

SERVICE = device.SERVICE


def _init(st):
    if not hasattr(st, 'net_time'):
        st.net_time = {'type': 'NTP', 'dst': False, 'tz': 'UTC0', 'sets': 0}
        st.net_system = {'reboots': 0, 'soft_resets': 0, 'hard_resets': 0, 'log_reads': 0}
        st.system_log = 'kernel: camera started\nonvif: service ready\n'
    return st


def tell(st, text):
    """One changed setting on standard output, when --print-settings asked for it."""
    if getattr(st, 'print_settings', False):
        sys.stdout.write('setting: %s\n' % text)
        sys.stdout.flush()


@SERVICE.op('GetSystemDateAndTime')
def get_system_date_and_time(st, req, ctx):
    _init(st)
    mode = getattr(st, 'clock_reply', 'utc')
    t = time.gmtime(st.now())
    parts = ''
    if mode == 'utc':
        parts = device.datetime_xml('UTCDateTime', t) + device.datetime_xml('LocalDateTime', t)
    elif mode == 'local':
        parts = device.datetime_xml('LocalDateTime', t)
    elif mode == 'bad':
        parts = device.datetime_xml('UTCDateTime', t, hour=99)
    zone = st.net_time['tz']
    # The TZ text goes out as kept: a camera may send its angle brackets as entities.
    tz = '' if zone is None else '<tt:TimeZone><tt:TZ>%s</tt:TZ></tt:TimeZone>' % zone
    return ('<tds:SystemDateAndTime><tt:DateTimeType>%s</tt:DateTimeType><tt:DaylightSavings>%s'
            '</tt:DaylightSavings>%s%s</tds:SystemDateAndTime>'
            % (st.net_time['type'], 'true' if st.net_time['dst'] else 'false', tz, parts))


@SERVICE.op('SetSystemDateAndTime')
def set_system_date_and_time(st, req, ctx):
    _init(st)
    kind = soap.text(req, 'DateTimeType')
    if kind not in ('Manual', 'NTP'):
        raise soap.Fault('ter:InvalidArgVal', 'unknown DateTimeType %r' % kind)
    utc = soap.child(req, 'UTCDateTime')
    when = None
    if kind == 'Manual':
        if utc is None:
            raise soap.Fault('ter:InvalidDateTime', 'manual time without UTCDateTime')
        try:
            when = calendar.timegm((int(soap.text(utc, 'Date', 'Year')), int(soap.text(utc, 'Date', 'Month')),
                                    int(soap.text(utc, 'Date', 'Day')), int(soap.text(utc, 'Time', 'Hour')),
                                    int(soap.text(utc, 'Time', 'Minute')), int(soap.text(utc, 'Time', 'Second'))))
        except (TypeError, ValueError):
            raise soap.Fault('ter:InvalidDateTime', 'unreadable UTCDateTime')
    zone = soap.child(req, 'TimeZone')
    with st.lock:
        st.net_time['type'] = kind
        st.net_time['dst'] = soap.text(req, 'DaylightSavings') == 'true'
        if zone is not None:
            # Kept as it travelled, entities written back as entities.
            st.net_time['tz'] = x(soap.text(zone, 'TZ') or '')
        st.net_time['sets'] += 1
        st.net_time['utc_sent'] = utc is not None
        if when is not None:
            st.clock_offset = when - time.time()
    tell(st, 'time type=%s dst=%s tz=%s%s' % (kind, 'on' if st.net_time['dst'] else 'off', st.net_time['tz'],
                                              '' if when is None else ' utc=' + time.strftime(
                                                  '%Y-%m-%d %H:%M:%S', time.gmtime(when))))
    return ''


@SERVICE.op('GetSystemLog')
def get_system_log(st, req, ctx):
    _init(st)
    kind = soap.text(req, 'LogType') or 'System'
    with st.lock:
        st.net_system['log_reads'] += 1
        st.net_system['last_log_type'] = kind
        text = st.system_log
    if text is None:
        return '<tds:SystemLog></tds:SystemLog>'
    return '<tds:SystemLog><tt:String>%s</tt:String></tds:SystemLog>' % x('%s log\n%s' % (kind, text))


@SERVICE.op('SystemReboot')
def system_reboot(st, req, ctx):
    _init(st)
    with st.lock:
        st.net_system['reboots'] += 1
    tell(st, 'reboot')
    return '<tds:Message>Rebooting</tds:Message>'


@SERVICE.op('SetSystemFactoryDefault')
def set_system_factory_default(st, req, ctx):
    _init(st)
    kind = soap.text(req, 'FactoryDefault')
    if kind not in ('Soft', 'Hard'):
        raise soap.Fault('ter:InvalidArgVal', 'unknown FactoryDefault %r' % kind)
    with st.lock:
        st.net_system['soft_resets' if kind == 'Soft' else 'hard_resets'] += 1
    tell(st, 'factory default %s' % kind)
    return ''


@SERVICE.op('CreateUsers')
def create_users(st, req, ctx):
    for u in req:
        name = soap.text(u, 'Username')
        if not name:
            raise soap.Fault('ter:InvalidArgVal', 'user without a name')
        if any(v['name'] == name for v in st.users):
            raise soap.Fault('ter:UsernameClash', 'user %s exists' % name)
        with st.lock:
            st.users.append({'name': name, 'password': soap.text(u, 'Password') or '',
                             'level': soap.text(u, 'UserLevel') or 'User'})
        tell(st, 'user add %s level=%s password=***' % (name, soap.text(u, 'UserLevel') or 'User'))
    return ''


@SERVICE.op('SetUser')
def set_user(st, req, ctx):
    for u in req:
        name = soap.text(u, 'Username')
        for v in st.users:
            if v['name'] == name:
                with st.lock:
                    # No Password element: the user keeps the one it has.
                    if soap.child(u, 'Password') is not None:
                        v['password'] = soap.text(u, 'Password') or ''
                    v['level'] = soap.text(u, 'UserLevel') or v['level']
                tell(st, 'user set %s level=%s%s' % (name, v['level'],
                                                     ' password=***' if soap.child(u, 'Password') is not None else ''))
                break
        else:
            raise soap.Fault('ter:UsernameMissing', 'no user %s' % name)
    return ''


def control(server, cfg):
    st = _init(server.state)
    with st.lock:
        if 'system_log' in cfg:
            st.system_log = cfg['system_log']
        if 'time_type' in cfg:
            st.net_time['type'] = cfg['time_type']
        if 'tz' in cfg:
            st.net_time['tz'] = cfg['tz']
        if 'dst' in cfg:
            st.net_time['dst'] = bool(cfg['dst'])
        if 'users' in cfg:
            st.users = [dict(u) for u in cfg['users']]


registry.CONTROL_HOOKS.append(control)


def _time_state(server):
    return dict(_init(server.state).net_time)


def _system_state(server):
    return dict(_init(server.state).net_system)


def _users_state(server):
    return [{'name': u['name'], 'level': u['level'],
             'password_sha256': hashlib.sha256((u.get('password') or '').encode('utf-8')).hexdigest()}
            for u in server.state.users]


registry.STATE_SECTIONS['device_time'] = _time_state
registry.STATE_SECTIONS['device_system'] = _system_state
registry.STATE_SECTIONS['device_users'] = _users_state
