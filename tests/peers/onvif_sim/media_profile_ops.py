"""Operations that change what a media profile holds: Media's Add/Remove of each
configuration kind and its GetCompatible lists, Media 2's CreateProfile,
AddConfiguration, RemoveConfiguration, DeleteProfile and configuration lists of
the analytics-free kinds (media_pools keeps the pools and the references)."""

from . import media, media2, media_pools as pools, soap

TRT, TR2 = media.SERVICE, media2.SERVICE


def profile_of(st, req):
    return media.need_profile(st, req)


def media_add(kind):
    def add(st, req, ctx):
        pools.attach(st, profile_of(st, req), kind, soap.text(req, 'ConfigurationToken'))
        return ''
    return add


def media_remove(kind):
    def remove(st, req, ctx):
        pools.detach(st, profile_of(st, req), kind)
        return ''
    return remove


for _kind in pools.KINDS:
    TRT.op('Add%sConfiguration' % pools.MEDIA_NAMES[_kind])(media_add(_kind))
    TRT.op('Remove%sConfiguration' % pools.MEDIA_NAMES[_kind])(media_remove(_kind))


def compatible(kind, needs, render):
    """Every configuration of a kind, once the profile has the source the kind needs."""
    def get(st, req, ctx):
        p = profile_of(st, req)
        if needs and not pools.ref(st, p, needs):
            return ''
        return ''.join(render(st, t) for t in pools.pool_tokens(st, kind))
    return get


TRT.op('GetCompatibleVideoEncoderConfigurations')(compatible(
    'VideoEncoder', 'VideoSource',
    lambda st, t: media.video_encoder_xml(st, pools.encoder_holder(st, t), 'trt:Configurations')))
TRT.op('GetCompatibleAudioEncoderConfigurations')(compatible(
    'AudioEncoder', 'AudioSource', lambda st, t: media.audio_encoder_xml('trt:Configurations', st, token=t)))
TRT.op('GetCompatibleVideoAnalyticsConfigurations')(compatible(
    'Analytics', None, lambda st, t: pools.analytics_xml(st, {'token': '', 'analytics': t}, 'trt:Configurations')))
TRT.op('GetCompatibleMetadataConfigurations')(compatible(
    'Metadata', None, lambda st, t: pools.metadata_xml(st, t, 'trt:Configurations')))


@TRT.op('GetMetadataConfigurations')
def get_metadata_configurations(st, req, ctx):
    return ''.join(pools.metadata_xml(st, t, 'trt:Configurations') for t in pools.pool_tokens(st, 'Metadata'))


def entries(req):
    """(type, token or None) of each Configuration element of a Media 2 request."""
    out = []
    for c in req:
        if soap.local(c.tag) != 'Configuration':
            continue
        token = soap.child(c, 'Token')
        out.append((soap.text(c, 'Type'), None if token is None else (token.text or '').strip()))
    return out


def check_type(kind):
    if kind not in pools.KINDS:
        raise soap.Fault('ter:InvalidArgVal/ter:ConfigurationConflict', 'no configuration type %s' % kind)


def add_entries(st, p, found):
    for kind, token in found:
        check_type(kind)
        if kind == 'Analytics':
            # Analytics configurations are added by token only.
            pools.attach(st, p, kind, token or '')
            continue
        # Without a Token the camera picks one of the kind.
        pools.attach(st, p, kind, token if token is not None else (pools.pool_tokens(st, kind) or [''])[0])


@TR2.op('CreateProfile')
def create_profile2(st, req, ctx):
    found = entries(req)
    for kind, token in found:
        check_type(kind)
        if token is not None and token not in pools.pool_tokens(st, kind):
            raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no %s configuration "%s"' % (kind, token))
    p = pools.create_profile(st, soap.text(req, 'Name'), '')
    add_entries(st, p, found)
    return '<tr2:Token>%s</tr2:Token>' % soap.x(p['token'])


@TR2.op('AddConfiguration')
def add_configuration(st, req, ctx):
    p = profile_of(st, req)
    found = entries(req)
    for kind, token in found:
        check_type(kind)
        if token is not None and token not in pools.pool_tokens(st, kind):
            raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no %s configuration "%s"' % (kind, token))
    name = soap.text(req, 'Name')
    if name:
        p['name'] = name
    add_entries(st, p, found)
    return ''


@TR2.op('RemoveConfiguration')
def remove_configuration(st, req, ctx):
    p = profile_of(st, req)
    found = entries(req)
    for kind, token in found:
        check_type(kind)
        if token and token != pools.ref(st, p, kind):
            raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'profile %s holds no %s %s' % (p['token'], kind, token))
    for kind, _token in found:
        pools.detach(st, p, kind)
    return ''


@TR2.op('DeleteProfile')
def delete_profile2(st, req, ctx):
    token = soap.text(req, 'Token')
    p = st.profile(token)
    if p is None:
        raise soap.Fault('ter:InvalidArgVal/ter:NoProfile', 'no profile %s' % token)
    pools.delete_profile(st, p)
    return ''


@TR2.op('GetMetadataConfigurations')
def get_metadata_configurations2(st, req, ctx):
    token = soap.text(req, 'ConfigurationToken')
    if soap.text(req, 'ProfileToken'):
        profile_of(st, req)
    tokens = pools.pool_tokens(st, 'Metadata')
    if token and token not in tokens:
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no metadata configuration %s' % token)
    return ''.join(pools.metadata_xml(st, t, 'tr2:Configurations') for t in tokens if not token or t == token)
