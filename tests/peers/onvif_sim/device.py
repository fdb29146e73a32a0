"""Device management service (ver10 device WSDL)."""

from . import channels, registry, service_caps, soap
from .soap import x

SERVICE = registry.Service('device', soap.NS['tds'], 'tds', '/onvif/device_service', 'Device')

def datetime_xml(tag, t, hour=None):
    return ('<tt:%s><tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time>'
            '<tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date></tt:%s>'
            % (tag, t.tm_hour if hour is None else hour, t.tm_min, t.tm_sec, t.tm_year, t.tm_mon, t.tm_mday, tag))


@SERVICE.op('GetDeviceInformation')
def get_device_information(st, req, ctx):
    return ('<tds:Manufacturer>%s</tds:Manufacturer><tds:Model>%s</tds:Model>'
            '<tds:FirmwareVersion>1.0.0</tds:FirmwareVersion><tds:SerialNumber>SIM0001</tds:SerialNumber>'
            '<tds:HardwareId>sim-hw</tds:HardwareId>' % (x(channels.manufacturer(st)), x(channels.model(st))))


@SERVICE.op('GetCapabilities')
def get_capabilities(st, req, ctx):
    base = st.base_url()
    listed = {svc.caps_name: svc for svc in registry.advertised(st.offered) if svc.caps_name}

    def elems(names):
        out = []
        for name in names:
            svc = listed.get(name)
            if svc is None:
                continue
            inner = '<tt:XAddr>%s%s</tt:XAddr>' % (base, svc.path)
            if svc.capabilities:
                inner += svc.capabilities(st)
            out.append('<tt:%s>%s</tt:%s>' % (name, inner, name))
        return ''.join(out)

    top = elems(registry.CAPABILITIES_TOP)
    ext = elems(registry.CAPABILITIES_EXTENSION)
    if ext:
        top += '<tt:Extension>%s</tt:Extension>' % ext
    return '<tds:Capabilities>%s</tds:Capabilities>' % top


@SERVICE.op('GetServices')
def get_services(st, req, ctx):
    base = st.base_url()
    out = []
    include = (soap.text(req, 'IncludeCapability') or '').strip().lower() in ('true', '1')
    for svc in registry.advertised(st.offered):
        caps = service_caps.for_service(st, svc, ctx) if include else ''
        out.append('<tds:Service><tds:Namespace>%s</tds:Namespace><tds:XAddr>%s%s</tds:XAddr>%s'
                   '<tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>'
                   % (svc.namespace, base, svc.path, caps))
    return ''.join(out)


@SERVICE.op('GetScopes')
def get_scopes(st, req, ctx):
    return ''.join('<tds:Scopes><tt:ScopeDef>Fixed</tt:ScopeDef><tt:ScopeItem>%s</tt:ScopeItem></tds:Scopes>'
                   % x(s) for s in st.scopes)


@SERVICE.op('GetUsers')
def get_users(st, req, ctx):
    return ''.join('<tds:User><tt:Username>%s</tt:Username><tt:UserLevel>%s</tt:UserLevel></tds:User>'
                   % (x(u['name']), u['level']) for u in st.users)


@SERVICE.op('DeleteUsers')
def delete_users(st, req, ctx):
    names = [(c.text or '').strip() for c in req]
    for n in names:
        if not any(v['name'] == n for v in st.users):
            raise soap.Fault('ter:UsernameMissing', 'no user %s' % n)
    st.users = [u for u in st.users if u['name'] not in names]
    return ''


@SERVICE.op('StartFirmwareUpgrade')
def start_firmware_upgrade(st, req, ctx):
    return ('<tds:UploadUri>%s/upload/firmware</tds:UploadUri><tds:UploadDelay>PT0S</tds:UploadDelay>'
            '<tds:ExpectedDownTime>PT30S</tds:ExpectedDownTime>' % st.base_url())


@SERVICE.op('StartSystemRestore')
def start_system_restore(st, req, ctx):
    return ('<tds:UploadUri>%s/upload/restore</tds:UploadUri><tds:ExpectedDownTime>PT30S</tds:ExpectedDownTime>'
            % st.base_url())


@SERVICE.op('GetSystemUris')
def get_system_uris(st, req, ctx):
    # st.backup_uri False: a camera that offers no configuration backup.
    out = ('<tds:SystemLogUris><tt:SystemLog><tt:Type>System</tt:Type><tt:Uri>%s/logs/system</tt:Uri>'
           '</tt:SystemLog></tds:SystemLogUris>' % st.base_url())
    if getattr(st, 'backup_uri', True):
        out += '<tds:SystemBackupUri>%s/snapshot?profile=backup</tds:SystemBackupUri>' % st.base_url()
    return out
