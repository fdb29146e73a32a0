"""Network configuration of the device service (ver10 device WSDL): interfaces
with their IPv4 and IPv6 addresses, default gateway, host name, DNS, NTP, dynamic
DNS, network protocols, zero configuration and discovery mode. Each Set keeps
what it was sent and the matching Get reports it.

Control keys (POST /sim/control):
  net_caps           {"ZeroConfiguration": bool, "DynDNS": bool, "IPFilter": bool,
                      "IPVersion6": bool, "HostnameFromDHCP": bool}: the Network
                      capabilities GetCapabilities and GetServices report
  net_reboot_needed  true: SetNetworkInterfaces answers RebootNeeded true
  net_move           null | "answer" | "silent": a SetNetworkInterfaces giving the
                     interface that holds the camera's address a new static address,
                     or a SetNetworkProtocols giving HTTP a new port, makes the camera
                     also listen there ("answer": after answering; "silent": the
                     request is dropped unanswered). The first address keeps answering,
                     so the tests can still read the state.
  net_interfaces     the interfaces, as "net_state" lists them
  net_reset          true: every network setting back to the camera's defaults

/sim/state section "net_state": the interfaces, gateway, hostname, dns, ntp,
dyndns, protocols, zero_configuration, discovery_mode, the number of Sets per
operation ("sets") and "moved" (host and port of the added listener, and the
requests it served).
"""

import threading

from . import device, device_network, registry, soap
from .soap import x

SERVICE = device.SERVICE
CAPS = ('IPFilter', 'ZeroConfiguration', 'IPVersion6', 'DynDNS', 'Dot11Configuration', 'HostnameFromDHCP')


def _init(st):
    if getattr(st, 'net', None) is None:
        host = st.host if ':' not in st.host else '127.0.0.1'
        st.net = {
            'interfaces': [{
                'token': 'eth0', 'name': 'eth0', 'enabled': True, 'hw': '02:00:00:00:00:01', 'mtu': 1500,
                'ipv4': {'enabled': True, 'dhcp': False, 'manual': [[host, 24]]},
                'ipv6': {'enabled': True, 'dhcp': 'Off', 'manual': [['2001:db8::10', 64]]},
            }],
            'gateway': {'ipv4': ['192.0.2.254'], 'ipv6': []},
            'hostname': {'from_dhcp': False},
            'dns': {'from_dhcp': False, 'search': ['example.org'], 'manual': ['192.0.2.53']},
            'ntp': {'from_dhcp': False, 'manual': ['pool.ntp.invalid']},
            'dyndns': {'type': 'NoUpdate', 'name': None, 'ttl': None},
            'protocols': [{'name': 'HTTP', 'enabled': True, 'ports': [st.port]},
                          {'name': 'HTTPS', 'enabled': False, 'ports': [443]},
                          {'name': 'RTSP', 'enabled': True, 'ports': [554]}],
            'zero': {'token': 'eth0', 'enabled': False, 'addresses': []},
            'discovery_mode': 'Discoverable',
            'caps': {'IPFilter': False, 'ZeroConfiguration': True, 'IPVersion6': True, 'DynDNS': True,
                     'Dot11Configuration': False, 'HostnameFromDHCP': True},
            'reboot_needed': False,
            'move': None,
            'moved': None,
            'sets': {},
        }
    return st.net


def _counted(st, op, detail=''):
    sets = _init(st)['sets']
    sets[op] = sets.get(op, 0) + 1
    device_network.tell(st, 'network %s%s' % (op, ' ' + detail if detail else ''))


def _b(value):
    return 'true' if value else 'false'


def _bool(elem, *path):
    return soap.text(elem, *path).strip().lower() in ('true', '1')


def network_caps_xml(st, prefix):
    """The Network capabilities as attributes (GetServices) or children (GetCapabilities)."""
    caps = _init(st)['caps']
    if prefix == 'tds':
        return '<tds:Network %s NTP="2"/>' % ' '.join('%s="%s"' % (k, _b(caps.get(k))) for k in CAPS)
    # The ver10 record keeps Dot11Configuration inside its Extension.
    inner = ''.join('<tt:%s>%s</tt:%s>' % (k, _b(caps.get(k)), k) for k in CAPS[:4])
    inner += '<tt:Extension><tt:Dot11Configuration>%s</tt:Dot11Configuration></tt:Extension>' % _b(
        caps.get('Dot11Configuration'))
    return '<tt:Network>%s</tt:Network>' % inner


# GetCapabilities lists the device service with its Network capabilities.
device.SERVICE.capabilities = lambda st: network_caps_xml(st, 'tt')


def _address_xml(tag, entry):
    return '<tt:%s><tt:Address>%s</tt:Address><tt:PrefixLength>%d</tt:PrefixLength></tt:%s>' % (
        tag, x(entry[0]), int(entry[1]), tag)


def _interface_xml(i):
    v4, v6 = i['ipv4'], i['ipv6']
    out = '<tds:NetworkInterfaces token="%s"><tt:Enabled>%s</tt:Enabled>' % (x(i['token']), _b(i['enabled']))
    out += '<tt:Info>%s<tt:HwAddress>%s</tt:HwAddress><tt:MTU>%d</tt:MTU></tt:Info>' % (
        '<tt:Name>%s</tt:Name>' % x(i['name']) if i.get('name') else '', i['hw'], i['mtu'])
    if v4 is not None:
        out += '<tt:IPv4><tt:Enabled>%s</tt:Enabled><tt:Config>%s<tt:DHCP>%s</tt:DHCP></tt:Config></tt:IPv4>' % (
            _b(v4['enabled']), ''.join(_address_xml('Manual', e) for e in v4['manual']), _b(v4['dhcp']))
    if v6 is not None:
        out += ('<tt:IPv6><tt:Enabled>%s</tt:Enabled><tt:Config><tt:AcceptRouterAdvert>false</tt:AcceptRouterAdvert>'
                '<tt:DHCP>%s</tt:DHCP>%s</tt:Config></tt:IPv6>') % (
            _b(v6['enabled']), v6['dhcp'], ''.join(_address_xml('Manual', e) for e in v6['manual']))
    return out + '</tds:NetworkInterfaces>'


@SERVICE.op('GetNetworkInterfaces')
def get_network_interfaces(st, req, ctx):
    return ''.join(_interface_xml(i) for i in _init(st)['interfaces'])


def _manual(elem):
    out = []
    for m in elem.iter():
        if soap.local(m.tag) == 'Manual':
            out.append([soap.text(m, 'Address'), int(soap.text(m, 'PrefixLength') or 0)])
    return out


def _move(st, ctx, host, port):
    """Starts the listener at the camera's new address (same state and log)."""
    from .server import SimServer
    server = ctx['log'].__self__
    net = _init(st)
    try:
        moved = SimServer((host, port), st, server.auth_mode, server.log_path)
    except OSError as e:
        raise soap.Fault('ter:InvalidArgVal', 'cannot listen at %s:%d (%s)' % (host, port, e))
    net['moved'] = {'host': host, 'port': port, 'requests': 0}
    handle = moved.RequestHandlerClass

    class Counted(handle):
        def handle_any(self):
            with st.lock:
                if self.path.split('?', 1)[0] not in ('/sim/state', '/sim/control'):
                    net['moved']['requests'] += 1
            return super().handle_any()
        do_GET = handle_any
        do_POST = handle_any

    moved.RequestHandlerClass = Counted
    threading.Thread(target=moved.serve_forever, kwargs={'poll_interval': 0.1}, daemon=True).start()
    st.host, st.port = host, port


def _after_move(net):
    if net['move'] == 'silent':
        raise ConnectionAbortedError('the camera moved without answering')


@SERVICE.op('SetNetworkInterfaces')
def set_network_interfaces(st, req, ctx):
    net = _init(st)
    token = soap.text(req, 'InterfaceToken')
    iface = next((i for i in net['interfaces'] if i['token'] == token), None)
    if iface is None:
        raise soap.Fault('ter:InvalidNetworkInterface', 'no interface %s' % token)
    cfg = soap.child(req, 'NetworkInterface')
    if cfg is None:
        raise soap.Fault('ter:InvalidArgVal', 'no NetworkInterface')
    held_host = any(e[0] == st.host for e in iface['ipv4']['manual'])
    if soap.child(cfg, 'Enabled') is not None:
        iface['enabled'] = _bool(cfg, 'Enabled')
    v4 = soap.child(cfg, 'IPv4')
    if v4 is not None:
        if soap.child(v4, 'Enabled') is not None:
            iface['ipv4']['enabled'] = _bool(v4, 'Enabled')
        if soap.child(v4, 'DHCP') is not None:
            iface['ipv4']['dhcp'] = _bool(v4, 'DHCP')
        manual = _manual(v4)
        if manual or soap.child(v4, 'Manual') is not None:
            iface['ipv4']['manual'] = manual
    v6 = soap.child(cfg, 'IPv6')
    if v6 is not None and iface['ipv6'] is not None:
        if soap.child(v6, 'Enabled') is not None:
            iface['ipv6']['enabled'] = _bool(v6, 'Enabled')
        if soap.child(v6, 'DHCP') is not None:
            iface['ipv6']['dhcp'] = soap.text(v6, 'DHCP')
        manual = _manual(v6)
        if manual:
            iface['ipv6']['manual'] = manual
    _counted(st, 'SetNetworkInterfaces', '%s enabled=%s dhcp=%s ipv4=%s ipv6=%s' % (
        token, _b(iface['enabled']), _b(iface['ipv4']['dhcp']),
        ','.join('%s/%d' % (a, n) for a, n in iface['ipv4']['manual']),
        ','.join('%s/%d' % (a, n) for a, n in (iface['ipv6'] or {}).get('manual', []))))
    new_host = iface['ipv4']['manual'][0][0] if iface['ipv4']['manual'] else None
    if net['move'] and held_host and not iface['ipv4']['dhcp'] and new_host and new_host != st.host:
        _move(st, ctx, new_host, st.port)
        _after_move(net)
    return '<tds:RebootNeeded>%s</tds:RebootNeeded>' % _b(net['reboot_needed'])


@SERVICE.op('GetNetworkDefaultGateway')
def get_network_default_gateway(st, req, ctx):
    g = _init(st)['gateway']
    return '<tds:NetworkGateway>%s%s</tds:NetworkGateway>' % (
        ''.join('<tt:IPv4Address>%s</tt:IPv4Address>' % x(a) for a in g['ipv4']),
        ''.join('<tt:IPv6Address>%s</tt:IPv6Address>' % x(a) for a in g['ipv6']))


@SERVICE.op('SetNetworkDefaultGateway')
def set_network_default_gateway(st, req, ctx):
    g = _init(st)['gateway']
    g['ipv4'] = [(e.text or '').strip() for e in req if soap.local(e.tag) == 'IPv4Address']
    g['ipv6'] = [(e.text or '').strip() for e in req if soap.local(e.tag) == 'IPv6Address']
    _counted(st, 'SetNetworkDefaultGateway', ','.join(g['ipv4'] + g['ipv6']))
    return ''


@SERVICE.op('GetHostname')
def get_hostname(st, req, ctx):
    h = _init(st)['hostname']
    return ('<tds:HostnameInformation><tt:FromDHCP>%s</tt:FromDHCP><tt:Name>%s</tt:Name>'
            '</tds:HostnameInformation>' % (_b(h['from_dhcp']), x(st.hostname)))


@SERVICE.op('SetHostname')
def set_hostname(st, req, ctx):
    name = soap.text(req, 'Name')
    if not name:
        raise soap.Fault('ter:InvalidArgVal', 'empty host name')
    st.hostname = name
    _init(st)['hostname']['from_dhcp'] = False
    _counted(st, 'SetHostname', 'name=%s' % name)
    return ''


@SERVICE.op('SetHostnameFromDHCP')
def set_hostname_from_dhcp(st, req, ctx):
    _init(st)['hostname']['from_dhcp'] = _bool(req, 'FromDHCP')
    _counted(st, 'SetHostnameFromDHCP', _b(_init(st)['hostname']['from_dhcp']))
    return '<tds:RebootNeeded>false</tds:RebootNeeded>'


@SERVICE.op('GetDNS')
def get_dns(st, req, ctx):
    d = _init(st)['dns']
    servers = ''.join('<tt:%s><tt:Type>%s</tt:Type><tt:%s>%s</tt:%s></tt:%s>' % (
        'DNSFromDHCP' if d['from_dhcp'] else 'DNSManual', 'IPv6' if ':' in a else 'IPv4',
        'IPv6Address' if ':' in a else 'IPv4Address', x(a), 'IPv6Address' if ':' in a else 'IPv4Address',
        'DNSFromDHCP' if d['from_dhcp'] else 'DNSManual') for a in d['manual'])
    return '<tds:DNSInformation><tt:FromDHCP>%s</tt:FromDHCP>%s%s</tds:DNSInformation>' % (
        _b(d['from_dhcp']), ''.join('<tt:SearchDomain>%s</tt:SearchDomain>' % x(s) for s in d['search']), servers)


def _server_texts(req, tag):
    out = []
    for e in req:
        if soap.local(e.tag) == tag:
            for leaf in e:
                if soap.local(leaf.tag) != 'Type':
                    out.append((leaf.text or '').strip())
    return out


@SERVICE.op('SetDNS')
def set_dns(st, req, ctx):
    d = _init(st)['dns']
    d['from_dhcp'] = _bool(req, 'FromDHCP')
    d['search'] = [(e.text or '').strip() for e in req if soap.local(e.tag) == 'SearchDomain']
    if not d['from_dhcp']:
        d['manual'] = _server_texts(req, 'DNSManual')
    _counted(st, 'SetDNS', 'dhcp=%s servers=%s' % (_b(d['from_dhcp']), ','.join(d['manual'])))
    return ''


@SERVICE.op('GetNTP')
def get_ntp(st, req, ctx):
    n = _init(st)['ntp']
    tag = 'NTPFromDHCP' if n['from_dhcp'] else 'NTPManual'

    def one(a):
        kind = 'IPv6' if ':' in a else ('IPv4' if a.replace('.', '').isdigit() else 'DNS')
        leaf = {'IPv4': 'IPv4Address', 'IPv6': 'IPv6Address', 'DNS': 'DNSname'}[kind]
        return '<tt:%s><tt:Type>%s</tt:Type><tt:%s>%s</tt:%s></tt:%s>' % (tag, kind, leaf, x(a), leaf, tag)
    return '<tds:NTPInformation><tt:FromDHCP>%s</tt:FromDHCP>%s</tds:NTPInformation>' % (
        _b(n['from_dhcp']), ''.join(one(a) for a in n['manual']))


@SERVICE.op('SetNTP')
def set_ntp(st, req, ctx):
    n = _init(st)['ntp']
    n['from_dhcp'] = _bool(req, 'FromDHCP')
    if not n['from_dhcp']:
        n['manual'] = _server_texts(req, 'NTPManual')
    _counted(st, 'SetNTP', 'dhcp=%s servers=%s' % (_b(n['from_dhcp']), ','.join(n['manual'])))
    return ''


@SERVICE.op('GetDynamicDNS')
def get_dynamic_dns(st, req, ctx):
    d = _init(st)['dyndns']
    out = '<tds:DynamicDNSInformation><tt:Type>%s</tt:Type>' % d['type']
    if d['name']:
        out += '<tt:Name>%s</tt:Name>' % x(d['name'])
    if d['ttl'] is not None:
        out += '<tt:TTL>PT%dS</tt:TTL>' % d['ttl']
    return out + '</tds:DynamicDNSInformation>'


def _seconds(text):
    text = (text or '').strip()
    if text.startswith('PT') and text.endswith('S') and text[2:-1].isdigit():
        return int(text[2:-1])
    return int(text) if text.isdigit() else None


@SERVICE.op('SetDynamicDNS')
def set_dynamic_dns(st, req, ctx):
    kind = soap.text(req, 'Type')
    if kind not in ('NoUpdate', 'ClientUpdates', 'ServerUpdates'):
        raise soap.Fault('ter:InvalidArgVal', 'unknown Type %r' % kind)
    d = _init(st)['dyndns']
    d['type'] = kind
    d['name'] = soap.text(req, 'Name') or None
    d['ttl'] = _seconds(soap.text(req, 'TTL')) if soap.child(req, 'TTL') is not None else None
    _counted(st, 'SetDynamicDNS', '%s name=%s ttl=%s' % (d['type'], d['name'] or '-', d['ttl']))
    return ''


@SERVICE.op('GetNetworkProtocols')
def get_network_protocols(st, req, ctx):
    return ''.join('<tds:NetworkProtocols><tt:Name>%s</tt:Name><tt:Enabled>%s</tt:Enabled>%s</tds:NetworkProtocols>'
                   % (p['name'], _b(p['enabled']), ''.join('<tt:Port>%d</tt:Port>' % n for n in p['ports']))
                   for p in _init(st)['protocols'])


@SERVICE.op('SetNetworkProtocols')
def set_network_protocols(st, req, ctx):
    net = _init(st)
    new_port = None
    for e in req:
        if soap.local(e.tag) != 'NetworkProtocols':
            continue
        name = soap.text(e, 'Name')
        p = next((q for q in net['protocols'] if q['name'] == name), None)
        if p is None:
            raise soap.Fault('ter:ServiceNotSupported', 'no protocol %s' % name)
        p['enabled'] = _bool(e, 'Enabled')
        p['ports'] = [int((c.text or '0').strip()) for c in e if soap.local(c.tag) == 'Port']
        if name == 'HTTP' and p['ports'] and p['ports'][0] != st.port:
            new_port = p['ports'][0]
    _counted(st, 'SetNetworkProtocols', ' '.join('%s=%s:%s' % (p['name'], _b(p['enabled']), ','.join(
        str(n) for n in p['ports'])) for p in net['protocols']))
    if net['move'] and new_port:
        _move(st, ctx, st.host, new_port)
        _after_move(net)
    return ''


@SERVICE.op('GetZeroConfiguration')
def get_zero_configuration(st, req, ctx):
    z = _init(st)['zero']
    return ('<tds:ZeroConfiguration><tt:InterfaceToken>%s</tt:InterfaceToken><tt:Enabled>%s</tt:Enabled>%s'
            '</tds:ZeroConfiguration>' % (x(z['token']), _b(z['enabled']),
                                          ''.join('<tt:Addresses>%s</tt:Addresses>' % x(a) for a in z['addresses'])))


@SERVICE.op('SetZeroConfiguration')
def set_zero_configuration(st, req, ctx):
    z = _init(st)['zero']
    if soap.text(req, 'InterfaceToken') != z['token']:
        raise soap.Fault('ter:InvalidNetworkInterface', 'no interface %s' % soap.text(req, 'InterfaceToken'))
    z['enabled'] = _bool(req, 'Enabled')
    z['addresses'] = ['169.254.10.20'] if z['enabled'] else []
    _counted(st, 'SetZeroConfiguration', _b(z['enabled']))
    return ''


@SERVICE.op('GetDiscoveryMode')
def get_discovery_mode(st, req, ctx):
    return '<tds:DiscoveryMode>%s</tds:DiscoveryMode>' % _init(st)['discovery_mode']


@SERVICE.op('SetDiscoveryMode')
def set_discovery_mode(st, req, ctx):
    mode = soap.text(req, 'DiscoveryMode')
    if mode not in ('Discoverable', 'NonDiscoverable'):
        raise soap.Fault('ter:InvalidArgVal', 'unknown DiscoveryMode %r' % mode)
    _init(st)['discovery_mode'] = mode
    _counted(st, 'SetDiscoveryMode', mode)
    return ''


def control(server, cfg):
    st = server.state
    with st.lock:
        if cfg.get('net_reset'):
            st.net = None
        net = _init(st)
        if 'net_caps' in cfg:
            net['caps'].update({k: bool(v) for k, v in cfg['net_caps'].items()})
        if 'net_reboot_needed' in cfg:
            net['reboot_needed'] = bool(cfg['net_reboot_needed'])
        if 'net_move' in cfg:
            net['move'] = cfg['net_move']
        if 'net_interfaces' in cfg:
            net['interfaces'] = [dict(i) for i in cfg['net_interfaces']]


registry.CONTROL_HOOKS.append(control)


def _net_state(server):
    net = _init(server.state)
    out = {k: v for k, v in net.items() if k not in ('move', 'reboot_needed')}
    out['hostname'] = dict(net['hostname'], name=server.state.hostname)
    return out


registry.STATE_SECTIONS['net_state'] = _net_state
