"""Capabilities in GetServices with IncludeCapability.

Each offered service's entry carries, in tds:Capabilities, the service's own
Capabilities element as its WSDL defines it: the device service's Network,
Security and System capabilities, Media and Media2 (SnapshotUri, OSD, profile and
streaming capabilities), events (pull-point support and limit), device IO (relay
outputs); other services give what their GetServiceCapabilities answers.

Control key (POST /sim/control), each switch optional:
  service_caps  {"SystemLogging": bool, "FirmwareUpgrade": bool, "SnapshotUri": bool,
                 "MediaOSD": bool, "Media2OSD": bool, "WSPullPointSupport": bool,
                 "MaxPullPoints": int, "RelayOutputs": int}
                RelayOutputs defaults to the relays the camera has (device_relays).
"""

from . import registry

DEFAULTS = {
    'SystemLogging': True,
    'FirmwareUpgrade': True,
    'SnapshotUri': True,
    'MediaOSD': True,
    'Media2OSD': True,
    'WSPullPointSupport': True,
    'MaxPullPoints': 4,
}


def _b(value):
    return 'true' if value else 'false'


def switches(st):
    found = getattr(st, 'service_caps', None)
    if found is None:
        found = dict(DEFAULTS)
        st.service_caps = found
    return found


def _relays(st):
    caps = switches(st)
    if 'RelayOutputs' in caps:
        return int(caps['RelayOutputs'])
    from . import device_relays  # it imports the device module, which imports this one
    return len(device_relays.relays(st))


def _device(st):
    c = switches(st)
    from . import device_network_config  # it imports the device module, which imports this one
    return ('<tds:Capabilities>' + device_network_config.network_caps_xml(st, 'tds') +
            '<tds:Security TLS1.2="false" UsernameToken="true" HttpDigest="true"/>'
            '<tds:System DiscoveryResolve="false" DiscoveryBye="true" RemoteDiscovery="false" SystemBackup="true"'
            ' SystemLogging="%s" FirmwareUpgrade="%s"/></tds:Capabilities>'
            % (_b(c['SystemLogging']), _b(c['FirmwareUpgrade'])))


def _media(st):
    c = switches(st)
    return ('<trt:Capabilities SnapshotUri="%s" Rotation="false" VideoSourceMode="false" OSD="%s">'
            '<trt:ProfileCapabilities MaximumNumberOfProfiles="16"/>'
            '<trt:StreamingCapabilities RTPMulticast="false" RTP_TCP="true" RTP_RTSP_TCP="true"/>'
            '</trt:Capabilities>' % (_b(c['SnapshotUri']), _b(c['MediaOSD'])))


def _media2(st):
    c = switches(st)
    secure = ' SecureRTSPStreaming="true"' if getattr(st, 'secure_rtsp', False) else ''
    return ('<tr2:Capabilities SnapshotUri="%s" Rotation="false" VideoSourceMode="false" OSD="%s">'
            '<tr2:ProfileCapabilities MaximumNumberOfProfiles="16"/>'
            '<tr2:StreamingCapabilities%s/></tr2:Capabilities>'
            % (_b(c['SnapshotUri']), _b(c['Media2OSD']), secure))


def _events(st):
    c = switches(st)
    return ('<tev:Capabilities WSSubscriptionPolicySupport="true" WSPullPointSupport="%s"'
            ' WSPausableSubscriptionManagerInterfaceSupport="false" MaxNotificationProducers="4"'
            ' MaxPullPoints="%d"/>' % (_b(c['WSPullPointSupport']), int(c['MaxPullPoints'])))


def _deviceio(st):
    return ('<tmd:Capabilities VideoSources="1" AudioSources="1" RelayOutputs="%d" SerialPorts="1"'
            ' DigitalInputs="2" DigitalInputOptions="true"/>' % _relays(st))


BUILT = {'device': _device, 'media': _media, 'media2': _media2, 'events': _events, 'deviceio': _deviceio}


def for_service(st, svc, ctx):
    """The tds:Capabilities element of svc's GetServices entry ('' when none)."""
    inner = ''
    if svc.key in BUILT:
        inner = BUILT[svc.key](st)
    else:
        for name, fn in svc.ops.values():
            if name == 'GetServiceCapabilities':
                try:
                    inner = fn(st, None, ctx)
                except Exception:  # a handler that needs its request: no capabilities
                    inner = ''
                break
    return '<tds:Capabilities>%s</tds:Capabilities>' % inner if inner else ''


def control(server, cfg):
    if 'service_caps' not in cfg:
        return
    st = server.state
    with st.lock:
        caps = switches(st)
        for key, value in dict(cfg['service_caps']).items():
            if key in ('MaxPullPoints', 'RelayOutputs'):
                caps[key] = int(value)
            elif key in DEFAULTS:
                caps[key] = bool(value)


registry.CONTROL_HOOKS.append(control)
