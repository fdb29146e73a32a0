"""Encoder options of the simulated camera (media and media2 WSDLs) and the checks
a Set request passes: a value outside the options is refused with ter:ConfigModify.

Control key (POST /sim/control):
  encoder_options  {"media": {...}, "media2": [...], "audio": [...]} replaces the
                   parts given. "media": {"quality": [min, max], "jpeg"|"mpeg4"|"h264":
                   {"resolutions": [[w, h], ...], "fps": [min, max], "interval": [min,
                   max], "gov": [min, max], "profiles": [names]}} (an encoding left out
                   is not offered); "media2": one dict per Options element: encoding,
                   quality [min, max] (floats), resolutions, bitrate [min, max], and the
                   raw attribute texts "gov" ("1 300"), "framerates" ("1 5 10  25") and
                   "profiles" ("Main High"), each left out when absent; "audio": one dict
                   per encoding: encoding, bitrates [...], samplerates [...].
"""

from . import registry, soap
from .soap import x

SIZES = [[1920, 1080], [1280, 720], [640, 360], [320, 180]]

DEFAULT_MEDIA = {
    'quality': [0, 10],
    'jpeg': {'resolutions': SIZES, 'fps': [1, 30], 'interval': [1, 10]},
    'mpeg4': {'resolutions': SIZES[1:], 'fps': [1, 30], 'interval': [1, 10], 'gov': [1, 300],
              'profiles': ['SP', 'ASP']},
    'h264': {'resolutions': SIZES, 'fps': [1, 30], 'interval': [1, 10], 'gov': [1, 300],
             'profiles': ['Baseline', 'Main', 'High']},
}

DEFAULT_MEDIA2 = [
    {'encoding': 'H264', 'quality': [0, 10], 'resolutions': SIZES, 'bitrate': [32, 16384], 'gov': '1 300',
     'framerates': '1 5 10 15 25 30', 'profiles': 'Baseline Main High'},
    {'encoding': 'H265', 'quality': [0, 10], 'resolutions': SIZES, 'bitrate': [32, 16384], 'gov': '1 300',
     'framerates': '1 5 10 15 25 30', 'profiles': 'Main Main10'},
    {'encoding': 'JPEG', 'quality': [0, 10], 'resolutions': SIZES, 'bitrate': [32, 16384],
     'framerates': '1 5 10 15 25 30'},
]

DEFAULT_AUDIO = [
    {'encoding': 'G711', 'bitrates': [64], 'samplerates': [8]},
    {'encoding': 'AAC', 'bitrates': [32, 64, 128], 'samplerates': [16, 32, 48]},
]


def media(st):
    return getattr(st, 'media_options', DEFAULT_MEDIA)


def media2(st):
    return getattr(st, 'media2_options', DEFAULT_MEDIA2)


def audio(st):
    return getattr(st, 'audio_options', DEFAULT_AUDIO)


def _sizes_xml(sizes):
    return ''.join('<tt:ResolutionsAvailable><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height>'
                   '</tt:ResolutionsAvailable>' % (w, h) for w, h in sizes)


def _range_xml(tag, r):
    return '<tt:%s><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tt:%s>' % (tag, r[0], r[1], tag)


def media_options_xml(st):
    """The children of trt:Options, in schema order."""
    m = media(st)
    out = _range_xml('QualityRange', m['quality'])
    if 'jpeg' in m:
        j = m['jpeg']
        out += ('<tt:JPEG>%s%s%s</tt:JPEG>'
                % (_sizes_xml(j['resolutions']), _range_xml('FrameRateRange', j['fps']),
                   _range_xml('EncodingIntervalRange', j['interval'])))
    for key, tag, ptag in (('mpeg4', 'MPEG4', 'Mpeg4ProfilesSupported'), ('h264', 'H264', 'H264ProfilesSupported')):
        if key in m:
            o = m[key]
            out += ('<tt:%s>%s%s%s%s%s</tt:%s>'
                    % (tag, _sizes_xml(o['resolutions']), _range_xml('GovLengthRange', o['gov']),
                       _range_xml('FrameRateRange', o['fps']), _range_xml('EncodingIntervalRange', o['interval']),
                       ''.join('<tt:%s>%s</tt:%s>' % (ptag, x(p), ptag) for p in o.get('profiles', [])), tag))
    return out


def media2_options_xml(st, encoding_filter=None):
    out = []
    for o in media2(st):
        if encoding_filter and o['encoding'] != encoding_filter:
            continue
        attrs = ''
        for key, attr in (('gov', 'GovLengthRange'), ('framerates', 'FrameRatesSupported'),
                          ('profiles', 'ProfilesSupported')):
            if key in o:
                attrs += ' %s="%s"' % (attr, x(o[key]))
        out.append('<tr2:Options%s ConstantBitRateSupported="false"><tt:Encoding>%s</tt:Encoding>%s%s%s'
                   '</tr2:Options>' % (attrs, x(o['encoding']), _range_xml('QualityRange', o['quality']),
                                       _sizes_xml(o['resolutions']), _range_xml('BitrateRange', o['bitrate'])))
    return ''.join(out)


def _items(values):
    return ''.join('<tt:Items>%d</tt:Items>' % v for v in values)


def media_audio_options_xml(st):
    return ''.join('<tt:Options><tt:Encoding>%s</tt:Encoding><tt:BitrateList>%s</tt:BitrateList>'
                   '<tt:SampleRateList>%s</tt:SampleRateList></tt:Options>'
                   % (x(o['encoding']), _items(o['bitrates']), _items(o['samplerates'])) for o in audio(st))


def media2_audio_options_xml(st):
    return ''.join('<tr2:Options><tt:Encoding>%s</tt:Encoding><tt:BitrateList>%s</tt:BitrateList>'
                   '<tt:SampleRateList>%s</tt:SampleRateList></tr2:Options>'
                   % (x(o['encoding']), _items(o['bitrates']), _items(o['samplerates'])) for o in audio(st))


def refuse(what):
    raise soap.Fault('ter:InvalidArgVal/ter:ConfigModify', 'refused: %s' % what)


def _within(value, r, what):
    if value is not None and not (float(r[0]) <= value <= float(r[1])):
        refuse('%s %s outside %s..%s' % (what, value, r[0], r[1]))


def _size_in(w, h, sizes, what):
    if [w, h] not in [list(s) for s in sizes]:
        refuse('%s resolution %dx%d not offered' % (what, w, h))


def _media2_for(st, encoding):
    for o in media2(st):
        if o['encoding'] == encoding:
            return o
    return None


def check_media(st, e):
    """e: the encoder values a media Set would store (encoding, width, height,
    quality, fps, interval, gov). Encodings the media options cannot name (H265)
    are checked against the media2 options of that encoding."""
    m = media(st)
    key = e['encoding'].lower()
    if key in m:
        o = m[key]
        _size_in(e['width'], e['height'], o['resolutions'], e['encoding'])
        _within(e['quality'], m['quality'], 'Quality')
        _within(e['fps'], o['fps'], 'FrameRateLimit')
        _within(e['interval'], o['interval'], 'EncodingInterval')
        if 'gov' in o:
            _within(e['gov'], o['gov'], 'GovLength')
        return
    o = _media2_for(st, e['encoding'])
    if o is None:
        refuse('encoding %s not offered' % e['encoding'])
    _size_in(e['width'], e['height'], o['resolutions'], e['encoding'])


def check_media2(st, e):
    o = _media2_for(st, e['encoding'])
    if o is None:
        refuse('encoding %s not offered' % e['encoding'])
    _size_in(e['width'], e['height'], o['resolutions'], e['encoding'])
    _within(e['quality'], o['quality'], 'Quality')
    # A range whose maximum is 0 is how some cameras say they give none: any rate goes.
    if float(o['bitrate'][1]) > 0:
        _within(e['bitrate'], o['bitrate'], 'BitrateLimit')
    if 'framerates' in o and e.get('fps') is not None:
        rates = [float(p) for p in o['framerates'].split() if p]
        if float(e['fps']) not in rates:
            refuse('FrameRateLimit %s not offered' % e['fps'])
    if 'gov' in o and e.get('gov') is not None:
        parts = o['gov'].split()
        if len(parts) >= 2:
            _within(e['gov'], [int(parts[0]), int(parts[1])], 'GovLength')
    if e.get('profile') and 'profiles' in o and e['profile'] not in o['profiles'].split():
        refuse('Profile %s not offered' % e['profile'])


def check_audio(st, encoding, bitrate, samplerate):
    for o in audio(st):
        if o['encoding'] == encoding:
            if bitrate not in o['bitrates']:
                refuse('Bitrate %d not offered' % bitrate)
            if samplerate not in o['samplerates']:
                refuse('SampleRate %d not offered' % samplerate)
            return
    refuse('audio encoding %s not offered' % encoding)


def control(server, cfg):
    st = server.state
    opts = cfg.get('encoder_options')
    if not opts:
        return
    with st.lock:
        if 'media' in opts:
            st.media_options = opts['media']
        if 'media2' in opts:
            st.media2_options = opts['media2']
        if 'audio' in opts:
            st.audio_options = opts['audio']


registry.CONTROL_HOOKS.append(control)
