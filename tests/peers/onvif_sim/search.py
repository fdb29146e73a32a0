"""Search service (ver10 search WSDL): the recording summary and information,
media attributes, and searches for recordings, events, metadata and PTZ
positions. Offered with --with search.

A search session hands out each result once: every result poll returns only
the results found since the last one (a few per poll, or MaxResults), with
SearchState Searching until the last poll, which says Completed. MaxMatches and
the scope's IncludedRecordings and IncludedSources are honoured. A session ends
at EndSearch or when it has been idle for longer than its KeepAliveTime on the
camera's clock; tests move that clock with the /sim/control key
  clock_advance  seconds added to the camera clock
and fill the recorder with
  recordings     N more recordings made as CreateRecording would
Keys that shape what a client sees:
  search_script    [{"tokens": [...], "state": "Searching"|"Completed"}, ...]: the
                   recording searches' polls answer these lists in turn (tokens may
                   repeat or be ""; unknown tokens get made-up sources); the last
                   entry answers every later poll; [] or null: the recorder's own
  recording_times  {token: [earliest|null, latest|null]} (UTC seconds): a null time
                   is left out of the recording's information
  information_omit {token: [element names]}: GetRecordingInformation of that
                   recording leaves out every element of those names, at any depth
                   ("LatestRecording", "RecordingStatus", "Track", "DataFrom",
                   "Description" both of the source and of each track, ...)
  summary          {"from": s, "until": s, "count": n}: GetRecordingSummary's answer
GET /sim/state lists the searches ("searches": token, kind, polls, ended).
"""

import re

from . import recorder, registry, soap
from .soap import x

SERVICE = registry.Service('search', soap.NS['tse'], 'tse', '/onvif/search_service', 'Search', default=False)
SERVICE.capabilities = lambda st: '<tt:MetadataSearch>false</tt:MetadataSearch>'

RESULTS_PER_POLL = 5
EVENT_TOPIC = 'tns1:RecordingHistory/Recording/State'
TOPIC_DIALECT = 'http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet'


def _control(server, cfg):
    st = server.state
    with st.lock:
        if 'clock_advance' in cfg:
            st.clock_offset += float(cfg['clock_advance'])
        if 'recordings' in cfg:
            store = recorder.of(st)
            for i in range(int(cfg['recordings'])):
                store.create_recording({'SourceId': 'Profile_2', 'Name': 'subStream', 'Location': 'Yard',
                                        'Description': 'Sub stream %d' % (i + 1),
                                        'Address': st.rtsp_url.replace('{profile}', 'Profile_2')},
                                       'Made through /sim/control')


    with st.lock:
        for key in ('search_script', 'recording_times', 'summary', 'information_omit'):
            if key in cfg:
                setattr(st, key, cfg[key])


def _search_log(store):
    """Every search session started, ended ones too (kept for /sim/state)."""
    return store.__dict__.setdefault('search_log', {})


def _searches_state(server):
    return [dict(token=t, kind=s['kind'], polls=s.get('polls', 0), ended=s.get('ended', False))
            for t, s in _search_log(recorder.of(server.state)).items()]


registry.CONTROL_HOOKS.append(_control)
registry.STATE_SECTIONS['searches'] = _searches_state


def _in_scope(rec, scope):
    if scope is None:
        return True
    recordings = [(e.text or '').strip() for e in scope if soap.local(e.tag) == 'IncludedRecordings']
    sources = [soap.text(e, 'Token') for e in scope if soap.local(e.tag) == 'IncludedSources']
    if recordings and rec['token'] not in recordings:
        return False
    if sources and rec['source'].get('SourceId') not in sources:
        return False
    return True


def _times(st, rec):
    """(earliest, latest) of a recording, each None when recording_times leaves it out."""
    times = (getattr(st, 'recording_times', None) or {}).get(rec['token'])
    if times is None:
        return rec['earliest'], rec['latest']
    return times[0], times[1]


def _scripted_recording(st, token):
    rec = recorder.of(st).recordings.get(token)
    if rec is not None:
        return rec
    return {'token': token, 'source': {'SourceId': 'Src_' + token, 'Name': 'Scripted ' + token,
                                       'Location': 'Lab', 'Description': 'Scripted recording',
                                       'Address': 'rtsp://127.0.0.1/' + token},
            'earliest': int(st.now()) - 600, 'latest': int(st.now()), 'content': 'Scripted', 'tracks': {},
            'status': 'Stopped'}


def _recording_information_xml(rec, st=None):
    earliest, latest = _times(st, rec) if st is not None else (rec['earliest'], rec['latest'])
    first = '' if earliest is None else '<tt:EarliestRecording>%s</tt:EarliestRecording>' % recorder.utc(earliest)
    last = '' if latest is None else '<tt:LatestRecording>%s</tt:LatestRecording>' % recorder.utc(latest)
    tracks = ''.join('<tt:Track><tt:TrackToken>%s</tt:TrackToken><tt:TrackType>%s</tt:TrackType>'
                     '<tt:Description>%s</tt:Description><tt:DataFrom>%s</tt:DataFrom><tt:DataTo>%s</tt:DataTo>'
                     '</tt:Track>' % (x(t), tr['type'], x(tr['description']), recorder.utc(rec['earliest']),
                                      recorder.utc(rec['latest'])) for t, tr in rec['tracks'].items())
    return ('<tt:RecordingToken>%s</tt:RecordingToken>%s%s%s<tt:Content>%s</tt:Content>%s'
            '<tt:RecordingStatus>%s</tt:RecordingStatus>'
            % (x(rec['token']), recorder.source_xml(rec['source']), first, last, x(rec['content']), tracks,
               rec['status']))


def _event_xml(rec):
    return ('<tt:RecordingToken>%s</tt:RecordingToken><tt:TrackToken>VIDEO001</tt:TrackToken><tt:Time>%s</tt:Time>'
            '<tt:Event><wsnt:Topic Dialect="%s">%s</wsnt:Topic><wsnt:Message><tt:Message UtcTime="%s">'
            '<tt:Source><tt:SimpleItem Name="RecordingToken" Value="%s"/></tt:Source>'
            '<tt:Data><tt:SimpleItem Name="IsRecording" Value="true"/></tt:Data></tt:Message></wsnt:Message>'
            '</tt:Event><tt:StartStateEvent>false</tt:StartStateEvent>'
            % (x(rec['token']), recorder.utc(rec['earliest']), TOPIC_DIALECT, EVENT_TOPIC,
               recorder.utc(rec['earliest']), x(rec['token'])))


def _utc_seconds(text):
    import calendar
    import time
    try:
        return calendar.timegm(time.strptime(text[:19], '%Y-%m-%dT%H:%M:%S'))
    except ValueError:
        raise soap.Fault('ter:InvalidArgVal', 'unreadable time %s' % text)


def _start(st, req, kind, results):
    store = recorder.of(st)
    keep = recorder.parse_duration(soap.text(req, 'KeepAliveTime'))
    if keep is None:
        raise soap.Fault('ter:InvalidArgVal', 'unreadable KeepAliveTime')
    max_text = soap.text(req, 'MaxMatches')
    if max_text:
        results = results[:max(0, int(max_text))]
    token = store.new_token('Search')
    store.searches[token] = {'kind': kind, 'results': results, 'sent': 0, 'keep': keep, 'touched': st.now(),
                             'polls': 0, 'ended': False}
    _search_log(store)[token] = store.searches[token]
    return '<tse:SearchToken>%s</tse:SearchToken>' % token


def _session(st, req, kind=None):
    store = recorder.of(st)
    now = st.now()
    for token in [t for t, s in store.searches.items() if now - s['touched'] > s['keep']]:
        del store.searches[token]  # its keep-alive lapsed
    token = soap.text(req, 'SearchToken')
    session = store.searches.get(token)
    if session is None or (kind is not None and session['kind'] != kind):
        raise soap.Fault('ter:InvalidArgVal/ter:InvalidToken', 'no search %s' % token)
    session['touched'] = now
    return token, session


def _results(st, req, kind, tag):
    _, session = _session(st, req, kind)
    session['polls'] += 1
    script = getattr(st, 'search_script', None)
    if kind == 'recordings' and script:
        step = script[min(session['polls'], len(script)) - 1]
        items = ''.join('<tt:%s>%s</tt:%s>' % (tag, _recording_information_xml(_scripted_recording(st, t), st), tag)
                        for t in step.get('tokens', []))
        return ('<tse:ResultList><tt:SearchState>%s</tt:SearchState>%s</tse:ResultList>'
                % (step.get('state', 'Searching'), items))
    max_text = soap.text(req, 'MaxResults')
    per_poll = int(max_text) if max_text and int(max_text) > 0 else RESULTS_PER_POLL
    chunk = session['results'][session['sent']:session['sent'] + per_poll]
    session['sent'] += len(chunk)
    state = 'Completed' if session['sent'] >= len(session['results']) else 'Searching'
    items = ''.join('<tt:%s>%s</tt:%s>' % (tag, r, tag) for r in chunk)
    return '<tse:ResultList><tt:SearchState>%s</tt:SearchState>%s</tse:ResultList>' % (state, items)


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return '<tse:Capabilities MetadataSearch="false" GeneralStartEvents="false"/>'


@SERVICE.op('GetRecordingSummary')
def get_recording_summary(st, req, ctx):
    fixed = getattr(st, 'summary', None)
    if fixed:
        return ('<tse:Summary><tt:DataFrom>%s</tt:DataFrom><tt:DataUntil>%s</tt:DataUntil>'
                '<tt:NumberRecordings>%d</tt:NumberRecordings></tse:Summary>'
                % (recorder.utc(fixed['from']), recorder.utc(fixed['until']), int(fixed['count'])))
    recs = list(recorder.of(st).recordings.values())
    now = int(st.now())
    first = min((r['earliest'] for r in recs), default=now)
    last = max((r['latest'] for r in recs), default=now)
    return ('<tse:Summary><tt:DataFrom>%s</tt:DataFrom><tt:DataUntil>%s</tt:DataUntil>'
            '<tt:NumberRecordings>%d</tt:NumberRecordings></tse:Summary>'
            % (recorder.utc(first), recorder.utc(last), len(recs)))


def _omit(xml, names):
    """xml without the elements of these names. Elements of one name never nest in
    the recording information, so the shortest match is the whole element."""
    for name in names:
        name = re.escape(str(name))
        xml = re.sub(r'<tt:%s(?:\s[^>]*)?>.*?</tt:%s>|<tt:%s(?:\s[^>]*)?/>' % (name, name, name), '', xml, flags=re.S)
    return xml


@SERVICE.op('GetRecordingInformation')
def get_recording_information(st, req, ctx):
    rec = recorder.of(st).recording(soap.text(req, 'RecordingToken'))
    omit = (getattr(st, 'information_omit', None) or {}).get(rec['token'], [])
    return '<tse:RecordingInformation>%s</tse:RecordingInformation>' % _omit(_recording_information_xml(rec, st), omit)


@SERVICE.op('GetMediaAttributes')
def get_media_attributes(st, req, ctx):
    store = recorder.of(st)
    out = ''
    for e in req:
        if soap.local(e.tag) != 'RecordingTokens':
            continue
        rec = store.recording((e.text or '').strip())
        attrs = ''
        for t, tr in rec['tracks'].items():
            info = ('<tt:TrackInformation><tt:TrackToken>%s</tt:TrackToken><tt:TrackType>%s</tt:TrackType>'
                    '<tt:Description>%s</tt:Description><tt:DataFrom>%s</tt:DataFrom><tt:DataTo>%s</tt:DataTo>'
                    '</tt:TrackInformation>' % (x(t), tr['type'], x(tr['description']),
                                                recorder.utc(rec['earliest']), recorder.utc(rec['latest'])))
            if tr['type'] == 'Video':
                info += ('<tt:VideoAttributes><tt:Bitrate>4096</tt:Bitrate><tt:Width>1920</tt:Width>'
                         '<tt:Height>1080</tt:Height><tt:Encoding>H264</tt:Encoding><tt:Framerate>25</tt:Framerate>'
                         '</tt:VideoAttributes>')
            elif tr['type'] == 'Audio':
                info += ('<tt:AudioAttributes><tt:Bitrate>64</tt:Bitrate><tt:Encoding>G711</tt:Encoding>'
                         '<tt:Samplerate>8</tt:Samplerate></tt:AudioAttributes>')
            else:
                info += ('<tt:MetadataAttributes><tt:CanContainPTZ>false</tt:CanContainPTZ><tt:CanContainAnalytics>'
                         'true</tt:CanContainAnalytics><tt:CanContainNotifications>true'
                         '</tt:CanContainNotifications></tt:MetadataAttributes>')
            attrs += '<tt:TrackAttributes>%s</tt:TrackAttributes>' % info
        out += ('<tse:MediaAttributes><tt:RecordingToken>%s</tt:RecordingToken>%s<tt:From>%s</tt:From>'
                '<tt:Until>%s</tt:Until></tse:MediaAttributes>'
                % (x(rec['token']), attrs, recorder.utc(rec['earliest']), recorder.utc(rec['latest'])))
    return out


@SERVICE.op('FindRecordings')
def find_recordings(st, req, ctx):
    scope = soap.child(req, 'Scope')
    found = [_recording_information_xml(r, st) for r in recorder.of(st).recordings.values() if _in_scope(r, scope)]
    return _start(st, req, 'recordings', found)


@SERVICE.op('GetRecordingSearchResults')
def get_recording_search_results(st, req, ctx):
    return _results(st, req, 'recordings', 'RecordingInformation')


@SERVICE.op('FindEvents')
def find_events(st, req, ctx):
    scope = soap.child(req, 'Scope')
    start = _utc_seconds(soap.text(req, 'StartPoint'))
    end_text = soap.text(req, 'EndPoint')
    end = _utc_seconds(end_text) if end_text else None
    found = [_event_xml(r) for r in recorder.of(st).recordings.values()
             if _in_scope(r, scope) and r['earliest'] >= start and (end is None or r['earliest'] <= end)]
    return _start(st, req, 'events', found)


@SERVICE.op('GetEventSearchResults')
def get_event_search_results(st, req, ctx):
    return _results(st, req, 'events', 'Result')


@SERVICE.op('FindMetadata')
def find_metadata(st, req, ctx):
    return _start(st, req, 'metadata', [])


@SERVICE.op('GetMetadataSearchResults')
def get_metadata_search_results(st, req, ctx):
    return _results(st, req, 'metadata', 'Result')


@SERVICE.op('FindPTZPosition')
def find_ptz_position(st, req, ctx):
    return _start(st, req, 'ptz', [])


@SERVICE.op('GetPTZPositionSearchResults')
def get_ptz_position_search_results(st, req, ctx):
    return _results(st, req, 'ptz', 'Result')


@SERVICE.op('GetSearchState')
def get_search_state(st, req, ctx):
    _, session = _session(st, req)
    state = 'Completed' if session['sent'] >= len(session['results']) else 'Searching'
    return '<tse:State>%s</tse:State>' % state


@SERVICE.op('EndSearch')
def end_search(st, req, ctx):
    token, session = _session(st, req)
    session['ended'] = True
    del recorder.of(st).searches[token]
    return '<tse:Endpoint>%s</tse:Endpoint>' % recorder.utc(int(st.now()))
