"""On-screen displays of the simulated camera (media and media2 WSDLs): one list
of OSDs, each on a video source configuration, served by both services.

GetOSDs (filtered by ConfigurationToken, and over media2 by OSDToken), GetOSD,
GetOSDOptions, CreateOSD (the camera gives its own token; at most
MaximumNumberOfOSDs Total), SetOSD and DeleteOSD. Colours are kept as sent.
The camera starts with two OSDs on VSC_1: the date and time at the upper left,
and the plain text "Entrance" at the lower right.

Control keys (POST /sim/control):
  osds         list of OSD dicts (token, vsc, type, pos_type, x, y, text_type,
               date, time, plain, font_size, img; font_color and bg_color as
               {"x", "y", "z", "colorspace", "transparent"}): replaces them all
  osd_options  dict: types, positions, text_types, date_formats, time_formats,
               font_size [min, max], image_paths, max_total; the parts given
               replace the defaults
"""

from . import registry, soap
from .media import SERVICE as MEDIA
from .media2 import SERVICE as MEDIA2
from .media import tell
from .soap import x

DEFAULT_OSDS = [
    {'token': 'OSD_1', 'vsc': 'VSC_1', 'type': 'Text', 'pos_type': 'UpperLeft', 'text_type': 'DateAndTime',
     'date': 'yyyy-MM-dd', 'time': 'HH:mm:ss', 'font_size': 32},
    {'token': 'OSD_2', 'vsc': 'VSC_1', 'type': 'Text', 'pos_type': 'LowerRight', 'text_type': 'Plain',
     'plain': 'Entrance', 'font_color': {'x': 1.0, 'y': 1.0, 'z': 1.0, 'colorspace': '', 'transparent': 0}},
]

DEFAULT_OPTIONS = {
    'types': ['Text', 'Image'],
    'positions': ['UpperLeft', 'UpperRight', 'LowerLeft', 'LowerRight', 'Custom'],
    'text_types': ['Plain', 'Date', 'Time', 'DateAndTime'],
    'date_formats': ['yyyy-MM-dd', 'MM/dd/yyyy', 'dd/MM/yyyy'],
    'time_formats': ['HH:mm:ss', 'hh:mm:ss tt'],
    'font_size': [16, 64],
    'image_paths': ['/osd/logo.png'],
    'max_total': 8,
}


def osds(st):
    with st.lock:
        if not hasattr(st, 'osds'):
            st.osds = [dict(o) for o in DEFAULT_OSDS]
        return st.osds


def options(st):
    merged = dict(DEFAULT_OPTIONS)
    merged.update(getattr(st, 'osd_options', {}))
    return merged


def color_xml(tag, c):
    if not c:
        return ''
    space = ' Colorspace="%s"' % x(c['colorspace']) if c.get('colorspace') else ''
    transparent = ' Transparent="%d"' % c['transparent'] if c.get('transparent') is not None else ''
    return ('<tt:%s%s><tt:Color X="%s" Y="%s" Z="%s"%s/></tt:%s>'
            % (tag, transparent, c['x'], c['y'], c['z'], space, tag))


def osd_xml(o, tag):
    pos = ('<tt:Pos x="%s" y="%s"/>' % (o.get('x', 0), o.get('y', 0))) if o['pos_type'] == 'Custom' else ''
    body = ''
    if o['type'] == 'Text':
        body = '<tt:TextString><tt:Type>%s</tt:Type>' % x(o.get('text_type', 'Plain'))
        for key, elem in (('date', 'DateFormat'), ('time', 'TimeFormat')):
            if o.get(key) is not None:
                body += '<tt:%s>%s</tt:%s>' % (elem, x(o[key]), elem)
        if o.get('font_size') is not None:
            body += '<tt:FontSize>%d</tt:FontSize>' % o['font_size']
        body += color_xml('FontColor', o.get('font_color')) + color_xml('BackgroundColor', o.get('bg_color'))
        if o.get('plain') is not None:
            body += '<tt:PlainText>%s</tt:PlainText>' % x(o['plain'])
        body += '</tt:TextString>'
    elif o['type'] == 'Image':
        body = '<tt:Image><tt:ImgPath>%s</tt:ImgPath></tt:Image>' % x(o.get('img', ''))
    return ('<%s token="%s"><tt:VideoSourceConfigurationToken>%s</tt:VideoSourceConfigurationToken>'
            '<tt:Type>%s</tt:Type><tt:Position><tt:Type>%s</tt:Type>%s</tt:Position>%s</%s>'
            % (tag, x(o['token']), x(o['vsc']), x(o['type']), x(o['pos_type']), pos, body, tag))


def options_xml(st, tag):
    o = options(st)
    text = ''
    if 'Text' in o['types']:
        text = ('<tt:TextOption>%s<tt:FontSizeRange><tt:Min>%d</tt:Min><tt:Max>%d</tt:Max></tt:FontSizeRange>%s%s'
                '</tt:TextOption>'
                % (''.join('<tt:Type>%s</tt:Type>' % x(t) for t in o['text_types']), o['font_size'][0],
                   o['font_size'][1], ''.join('<tt:DateFormat>%s</tt:DateFormat>' % x(d) for d in o['date_formats']),
                   ''.join('<tt:TimeFormat>%s</tt:TimeFormat>' % x(t) for t in o['time_formats'])))
    image = ''
    if 'Image' in o['types']:
        image = ('<tt:ImageOption>%s</tt:ImageOption>'
                 % ''.join('<tt:ImagePath>%s</tt:ImagePath>' % x(p) for p in o['image_paths']))
    return ('<%s><tt:MaximumNumberOfOSDs Total="%d"/>%s%s%s%s</%s>'
            % (tag, o['max_total'], ''.join('<tt:Type>%s</tt:Type>' % x(t) for t in o['types']),
               ''.join('<tt:PositionOption>%s</tt:PositionOption>' % x(p) for p in o['positions']), text, image, tag))


def read_color(elem):
    if elem is None:
        return None
    c = soap.child(elem, 'Color')
    if c is None:
        return None
    transparent = elem.get('Transparent')
    return {'x': float(c.get('X', 0)), 'y': float(c.get('Y', 0)), 'z': float(c.get('Z', 0)),
            'colorspace': c.get('Colorspace', ''), 'transparent': int(transparent) if transparent else None}


def read_osd(elem):
    """An OSD dict from a tt:OSDConfiguration element (refused when malformed)."""
    if elem is None:
        raise soap.Fault('ter:InvalidArgVal', 'no OSD')
    o = {'token': elem.get('token', ''), 'vsc': soap.text(elem, 'VideoSourceConfigurationToken'),
         'type': soap.text(elem, 'Type'), 'pos_type': soap.text(elem, 'Position', 'Type') or 'UpperLeft'}
    pos = soap.child(soap.child(elem, 'Position'), 'Pos') if soap.child(elem, 'Position') is not None else None
    try:
        if pos is not None:
            o['x'], o['y'] = float(pos.get('x', 0)), float(pos.get('y', 0))
        text = soap.child(elem, 'TextString')
        if text is not None:
            o['text_type'] = soap.text(text, 'Type') or 'Plain'
            for key, name in (('date', 'DateFormat'), ('time', 'TimeFormat'), ('plain', 'PlainText')):
                if soap.child(text, name) is not None:
                    o[key] = soap.text(text, name)
            if soap.text(text, 'FontSize'):
                o['font_size'] = int(soap.text(text, 'FontSize'))
            o['font_color'] = read_color(soap.child(text, 'FontColor'))
            o['bg_color'] = read_color(soap.child(text, 'BackgroundColor'))
        if soap.child(elem, 'Image') is not None:
            o['img'] = soap.text(elem, 'Image', 'ImgPath')
    except ValueError:
        raise soap.Fault('ter:InvalidArgVal', 'malformed OSD')
    return o


def check(st, o):
    opts = options(st)
    if o['type'] not in opts['types']:
        raise soap.Fault('ter:InvalidArgVal/ter:ConfigModify', 'OSD type %s not offered' % o['type'])
    if o['pos_type'] not in opts['positions']:
        raise soap.Fault('ter:InvalidArgVal/ter:ConfigModify', 'position %s not offered' % o['pos_type'])
    if o['vsc'] not in {p.get('vsc', 'VSC_1') for p in st.profiles} | {'VSC_1'}:
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no configuration %s' % o['vsc'])


def find(st, token):
    for o in osds(st):
        if o['token'] == token:
            return o
    raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no OSD %s' % token)


def get_osds(st, req, prefix):
    cfg = soap.text(req, 'ConfigurationToken')
    token = soap.text(req, 'OSDToken')
    return ''.join(osd_xml(o, '%s:OSDs' % prefix) for o in osds(st)
                   if (not cfg or o['vsc'] == cfg) and (not token or o['token'] == token))


def create_osd(st, req, prefix):
    o = read_osd(soap.child(req, 'OSD'))
    check(st, o)
    if len(osds(st)) >= options(st)['max_total']:
        raise soap.Fault('ter:Action/ter:MaxOSDs', 'the camera holds %d OSDs' % options(st)['max_total'])
    o['token'] = st.new_token('OSD')
    osds(st).append(o)
    tell(st, 'OSD created %s %s %s' % (o['token'], o['type'], o.get('plain', o.get('img', ''))))
    return '<%s:OSDToken>%s</%s:OSDToken>' % (prefix, x(o['token']), prefix)


def set_osd(st, req):
    o = read_osd(soap.child(req, 'OSD'))
    old = find(st, o['token'])
    check(st, o)
    old.clear()
    old.update(o)
    tell(st, 'OSD set %s %s %s' % (o['token'], o['type'], o.get('plain', o.get('img', ''))))
    return ''


def delete_osd(st, req):
    o = find(st, soap.text(req, 'OSDToken'))
    osds(st).remove(o)
    tell(st, 'OSD deleted %s' % o['token'])
    return ''


for _svc, _prefix in ((MEDIA, 'trt'), (MEDIA2, 'tr2')):
    _svc.op('GetOSDs')(lambda st, req, ctx, p=_prefix: get_osds(st, req, p))
    _svc.op('GetOSDOptions')(lambda st, req, ctx, p=_prefix: options_xml(st, '%s:OSDOptions' % p))
    _svc.op('CreateOSD')(lambda st, req, ctx, p=_prefix: create_osd(st, req, p))
    _svc.op('SetOSD')(lambda st, req, ctx: set_osd(st, req))
    _svc.op('DeleteOSD')(lambda st, req, ctx: delete_osd(st, req))


@MEDIA.op('GetOSD')
def get_osd(st, req, ctx):
    return osd_xml(find(st, soap.text(req, 'OSDToken')), 'trt:OSD')


def control(server, cfg):
    st = server.state
    with st.lock:
        if 'osds' in cfg:
            st.osds = [dict(o) for o in cfg['osds']]
        if 'osd_options' in cfg:
            st.osd_options = dict(cfg['osd_options'])


registry.CONTROL_HOOKS.append(control)
