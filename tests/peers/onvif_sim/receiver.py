"""Receiver service (ver10 receiver WSDL): the receivers a recorder pulls
streams with. Offered with --with receiver. A receiver that a recording job
uses cannot be deleted; its state follows its mode (and, for AutoConnect,
whether an active job uses it)."""

from . import recorder, registry, soap
from .soap import x

SERVICE = registry.Service('receiver', soap.NS['trv'], 'trv', '/onvif/receiver_service', 'Receiver', default=False)
SERVICE.capabilities = lambda st: ('<tt:RTP_Multicast>false</tt:RTP_Multicast><tt:RTP_TCP>true</tt:RTP_TCP>'
                                   '<tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP><tt:SupportedReceivers>16'
                                   '</tt:SupportedReceivers><tt:MaximumRTSPURILength>256</tt:MaximumRTSPURILength>')

MODES = ('AutoConnect', 'AlwaysConnect', 'NeverConnect')


def _receiver_xml(tag, r):
    return ('<%s><tt:Token>%s</tt:Token><tt:Configuration><tt:Mode>%s</tt:Mode><tt:MediaUri>%s</tt:MediaUri>'
            '<tt:StreamSetup><tt:Stream>%s</tt:Stream><tt:Transport><tt:Protocol>%s</tt:Protocol></tt:Transport>'
            '</tt:StreamSetup></tt:Configuration></%s>'
            % (tag, x(r['token']), r['mode'], x(r['uri']), r['stream'], r['protocol'], tag))


def _read_configuration(elem):
    if elem is None:
        raise soap.Fault('ter:InvalidArgVal/ter:BadConfiguration', 'no receiver configuration')
    cfg = {'mode': soap.text(elem, 'Mode'), 'uri': soap.text(elem, 'MediaUri'),
           'stream': soap.text(elem, 'StreamSetup', 'Stream'),
           'protocol': soap.text(elem, 'StreamSetup', 'Transport', 'Protocol')}
    if cfg['mode'] not in MODES or cfg['stream'] not in ('RTP-Unicast', 'RTP-Multicast') \
            or cfg['protocol'] not in ('UDP', 'TCP', 'RTSP', 'HTTP'):
        raise soap.Fault('ter:InvalidArgVal/ter:BadConfiguration', 'bad receiver configuration')
    if len(cfg['uri']) > 256:
        raise soap.Fault('ter:InvalidArgVal/ter:BadConfiguration', 'media address longer than 256 characters')
    return cfg


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<trv:Capabilities RTP_Multicast="false" RTP_TCP="true" RTP_RTSP_TCP="true" SupportedReceivers="16"'
            ' MaximumRTSPURILength="256"/>')


@SERVICE.op('GetReceivers')
def get_receivers(st, req, ctx):
    return ''.join(_receiver_xml('trv:Receivers', r) for r in recorder.of(st).receivers.values())


@SERVICE.op('GetReceiver')
def get_receiver(st, req, ctx):
    return _receiver_xml('trv:Receiver', recorder.of(st).receiver(soap.text(req, 'ReceiverToken')))


@SERVICE.op('CreateReceiver')
def create_receiver(st, req, ctx):
    cfg = _read_configuration(soap.child(req, 'Configuration'))
    store = recorder.of(st)
    token = store.create_receiver(cfg['mode'], cfg['uri'], cfg['stream'], cfg['protocol'])
    return _receiver_xml('trv:Receiver', store.receivers[token])


@SERVICE.op('DeleteReceiver')
def delete_receiver(st, req, ctx):
    store = recorder.of(st)
    rcv = store.receiver(soap.text(req, 'ReceiverToken'))
    if store.receiver_in_use(rcv['token']):
        raise soap.Fault('ter:InvalidArgVal/ter:CannotDelete', 'receiver %s is used by a recording job' % rcv['token'])
    del store.receivers[rcv['token']]
    return ''


@SERVICE.op('ConfigureReceiver')
def configure_receiver(st, req, ctx):
    rcv = recorder.of(st).receiver(soap.text(req, 'ReceiverToken'))
    rcv.update(_read_configuration(soap.child(req, 'Configuration')))
    return ''


@SERVICE.op('SetReceiverMode')
def set_receiver_mode(st, req, ctx):
    rcv = recorder.of(st).receiver(soap.text(req, 'ReceiverToken'))
    mode = soap.text(req, 'Mode')
    if mode not in MODES:
        raise soap.Fault('ter:InvalidArgVal', 'receiver mode %s' % mode)
    rcv['mode'] = mode
    return ''


@SERVICE.op('GetReceiverState')
def get_receiver_state(st, req, ctx):
    store = recorder.of(st)
    rcv = store.receiver(soap.text(req, 'ReceiverToken'))
    active = any(s.get('source_token') == rcv['token'] and j['mode'] == 'Active'
                 for j in store.jobs.values() for s in j['sources'])
    connected = rcv['mode'] == 'AlwaysConnect' or (rcv['mode'] == 'AutoConnect' and active)
    return ('<trv:ReceiverState><tt:State>%s</tt:State><tt:AutoCreated>%s</tt:AutoCreated></trv:ReceiverState>'
            % ('Connected' if connected else 'NotConnected', 'true' if rcv['auto'] else 'false'))
