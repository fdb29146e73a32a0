"""Provisioning service (ver10 provisioning WSDL): moves of a video source's
mechanisms in a direction, and the usage counters those moves add up to.
Offered with --with provisioning."""

from . import registry, soap

SERVICE = registry.Service('provisioning', soap.NS['tpv'], 'tpv', '/onvif/provisioning_service', default=False)

SOURCES = ('VideoSource_1',)
DIRECTIONS = {'Pan': ('left', 'right'), 'Tilt': ('up', 'down'), 'Zoom': ('wide', 'telephoto'),
              'Roll': ('clockwise', 'counterclockwise', 'auto'), 'Focus': ('near', 'far', 'auto')}


def _usage(st, source):
    if source not in SOURCES:
        raise soap.Fault('ter:InvalidArgVal/ter:NoSource', 'no video source %s' % source)
    with st.lock:
        if not hasattr(st, 'provisioning_usage'):
            st.provisioning_usage = {s: {k: 0 for k in DIRECTIONS} for s in SOURCES}
        return st.provisioning_usage[source]


def _move(kind):
    def handler(st, req, ctx):
        usage = _usage(st, soap.text(req, 'VideoSource'))
        direction = soap.text(req, 'Direction')
        if direction.lower() not in DIRECTIONS[kind]:
            raise soap.Fault('ter:InvalidArgVal', '%s direction %s' % (kind, direction))
        timeout = soap.text(req, 'Timeout')
        if timeout and not (timeout.startswith('PT') and timeout.endswith('S') and timeout[2:-1].isdigit()):
            raise soap.Fault('ter:InvalidArgVal', 'unreadable timeout %s' % timeout)
        usage[kind] += 1
        return ''
    return handler


for _kind in DIRECTIONS:
    SERVICE.op('%sMove' % _kind)(_move(_kind))


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<tpv:Capabilities><tpv:DefaultTimeout>PT1M</tpv:DefaultTimeout><tpv:Source VideoSourceToken='
            '"VideoSource_1" MaximumPanMoves="100000" MaximumTiltMoves="100000" MaximumZoomMoves="100000"'
            ' AutoLevel="false" MaximumFocusMoves="100000"/></tpv:Capabilities>')


@SERVICE.op('Stop')
def stop(st, req, ctx):
    _usage(st, soap.text(req, 'VideoSource'))
    return ''


@SERVICE.op('GetUsage')
def get_usage(st, req, ctx):
    usage = _usage(st, soap.text(req, 'VideoSource'))
    # The counters are positive integers: a mechanism never moved is left out.
    return '<tpv:Usage>%s</tpv:Usage>' % ''.join('<tpv:%s>%d</tpv:%s>' % (k, n, k) for k, n in usage.items() if n > 0)
