"""Replay service (ver10 replay WSDL): the playback address of a recording and
the replay session time-out. Offered with --with replay."""

from . import recorder, registry, soap
from .soap import x

SERVICE = registry.Service('replay', soap.NS['trp'], 'trp', '/onvif/replay_service', 'Replay', default=False)


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<trp:Capabilities ReversePlayback="false" SessionTimeoutRange="10 600" RTP_RTSP_TCP="true"/>')


@SERVICE.op('GetReplayUri')
def get_replay_uri(st, req, ctx):
    token = soap.text(req, 'RecordingToken')
    if st.offered & {'recording', 'search'}:
        recorder.of(st).recording(token)  # a recorder knows its recordings
    if soap.text(req, 'StreamSetup', 'Transport', 'Protocol') not in ('RTSP', 'UDP', 'HTTP'):
        raise soap.Fault('ter:InvalidArgVal/ter:InvalidStreamSetup', 'unsupported transport')
    return '<trp:Uri>%s</trp:Uri>' % x(st.replay_url.replace('{recording}', token))


@SERVICE.op('GetReplayConfiguration')
def get_replay_configuration(st, req, ctx):
    return ('<trp:Configuration><tt:SessionTimeout>PT%dS</tt:SessionTimeout></trp:Configuration>'
            % getattr(st, 'replay_session_timeout', 60))


@SERVICE.op('SetReplayConfiguration')
def set_replay_configuration(st, req, ctx):
    text = soap.text(req, 'Configuration', 'SessionTimeout')
    if not (text.startswith('PT') and text.endswith('S') and text[2:-1].isdigit()):
        raise soap.Fault('ter:InvalidArgVal', 'unreadable session time-out %s' % text)
    st.replay_session_timeout = int(text[2:-1])
    return ''
