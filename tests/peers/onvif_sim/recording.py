"""Recording service (ver10 recording WSDL): recordings, their tracks and the
recording jobs that feed them. Offered with --with recording.

CreateRecording makes the tracks VIDEO001, AUDIO001 and META001; a job source
asking for AutoCreateReceiver gets a receiver of its own, which the returned
job configuration names; deleting a recording deletes its jobs and their
auto-created receivers; a job's mode (Active, Idle) drives its state and the
recording's status."""

from . import recorder, registry, soap
from .soap import x

SERVICE = registry.Service('recording', soap.NS['trc'], 'trc', '/onvif/recording_service', 'Recording',
                           default=False)
SERVICE.capabilities = lambda st: (
    '<tt:ReceiverSource>true</tt:ReceiverSource><tt:MediaProfileSource>true</tt:MediaProfileSource>'
    '<tt:DynamicRecordings>true</tt:DynamicRecordings><tt:DynamicTracks>true</tt:DynamicTracks>'
    '<tt:MaxStringLength>256</tt:MaxStringLength>')


def _configuration_xml(rec):
    retention = rec['retention'] if rec['retention'] is not None else 0
    return ('%s<tt:Content>%s</tt:Content><tt:MaximumRetentionTime>PT%dS</tt:MaximumRetentionTime>'
            % (recorder.source_xml(rec['source']), x(rec['content']), retention))


def _tracks_xml(rec):
    return ''.join('<tt:Track><tt:TrackToken>%s</tt:TrackToken><tt:Configuration><tt:TrackType>%s</tt:TrackType>'
                   '<tt:Description>%s</tt:Description></tt:Configuration></tt:Track>'
                   % (x(t), tr['type'], x(tr['description'])) for t, tr in rec['tracks'].items())


def _job_xml(job):
    out = ('<tt:RecordingToken>%s</tt:RecordingToken><tt:Mode>%s</tt:Mode><tt:Priority>%d</tt:Priority>'
           % (x(job['recording']), x(job['mode']), job['priority']))
    for src in job['sources']:
        out += '<tt:Source>'
        if src.get('source_token'):
            out += ('<tt:SourceToken Type="%s"><tt:Token>%s</tt:Token></tt:SourceToken>'
                    % (x(src['source_type']), x(src['source_token'])))
        if src.get('auto') is not None:
            out += '<tt:AutoCreateReceiver>%s</tt:AutoCreateReceiver>' % ('true' if src['auto'] else 'false')
        for tag, dest in src['tracks']:
            out += ('<tt:Tracks><tt:SourceTag>%s</tt:SourceTag><tt:Destination>%s</tt:Destination></tt:Tracks>'
                    % (x(tag), x(dest)))
        out += '</tt:Source>'
    return out


def _read_configuration(elem):
    retention = recorder.parse_duration(soap.text(elem, 'MaximumRetentionTime'))
    return recorder.read_source(soap.child(elem, 'Source')), soap.text(elem, 'Content'), retention


def _read_job(rec_store, elem):
    job = {'recording': soap.text(elem, 'RecordingToken'), 'mode': soap.text(elem, 'Mode') or 'Idle',
           'priority': int(soap.text(elem, 'Priority') or '0'), 'sources': []}
    rec_store.recording(job['recording'])
    if job['mode'] not in ('Active', 'Idle'):
        raise soap.Fault('ter:InvalidArgVal/ter:BadConfiguration', 'job mode %s' % job['mode'])
    for s in elem:
        if soap.local(s.tag) != 'Source':
            continue
        token_elem = soap.child(s, 'SourceToken')
        auto_text = soap.text(s, 'AutoCreateReceiver')
        src = {'source_token': soap.text(token_elem, 'Token') if token_elem is not None else '',
               'source_type': token_elem.get('Type', PROFILE_TYPE_DEFAULT) if token_elem is not None else '',
               'auto': (auto_text == 'true') if auto_text else None,
               'tracks': [(soap.text(t, 'SourceTag'), soap.text(t, 'Destination'))
                          for t in s if soap.local(t.tag) == 'Tracks']}
        if src['source_token'] and src['source_type'] == recorder.RECEIVER_TYPE:
            rec_store.receiver(src['source_token'])
        job['sources'].append(src)
    return job


PROFILE_TYPE_DEFAULT = recorder.PROFILE_TYPE


def _auto_receivers(rec_store, job):
    for src in job['sources']:
        if src['auto'] and not src['source_token']:
            src['source_token'] = rec_store.create_receiver('AutoConnect', '', 'RTP-Unicast', 'RTSP', auto=True)
            src['source_type'] = recorder.RECEIVER_TYPE


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<trc:Capabilities DynamicRecordings="true" DynamicTracks="true" Encoding="H264 G711" MaxRate="8000"'
            ' MaxTotalRate="64000" MaxRecordings="32" MaxRecordingJobs="32" Options="true"'
            ' MetadataRecording="true" SupportedExportFileFormats="MP4"/>')


@SERVICE.op('CreateRecording')
def create_recording(st, req, ctx):
    source, content, retention = _read_configuration(soap.child(req, 'RecordingConfiguration'))
    token = recorder.of(st).create_recording(source, content, retention)
    return '<trc:RecordingToken>%s</trc:RecordingToken>' % x(token)


@SERVICE.op('DeleteRecording')
def delete_recording(st, req, ctx):
    recorder.of(st).delete_recording(soap.text(req, 'RecordingToken'))
    return ''


@SERVICE.op('GetRecordings')
def get_recordings(st, req, ctx):
    return ''.join('<trc:RecordingItem><tt:RecordingToken>%s</tt:RecordingToken><tt:Configuration>%s'
                   '</tt:Configuration><tt:Tracks>%s</tt:Tracks></trc:RecordingItem>'
                   % (x(r['token']), _configuration_xml(r), _tracks_xml(r))
                   for r in recorder.of(st).recordings.values())


@SERVICE.op('SetRecordingConfiguration')
def set_recording_configuration(st, req, ctx):
    rec = recorder.of(st).recording(soap.text(req, 'RecordingToken'))
    rec['source'], rec['content'], rec['retention'] = _read_configuration(soap.child(req, 'RecordingConfiguration'))
    return ''


@SERVICE.op('GetRecordingConfiguration')
def get_recording_configuration(st, req, ctx):
    rec = recorder.of(st).recording(soap.text(req, 'RecordingToken'))
    return '<trc:RecordingConfiguration>%s</trc:RecordingConfiguration>' % _configuration_xml(rec)


@SERVICE.op('GetRecordingOptions')
def get_recording_options(st, req, ctx):
    rec = recorder.of(st).recording(soap.text(req, 'RecordingToken'))
    spare = 32 - len(recorder.of(st).jobs)
    return ('<trc:Options><trc:Job Spare="%d" CompatibleSources="Profile_1 Profile_2"/><trc:Track SpareTotal="%d"'
            ' SpareVideo="2" SpareAudio="2" SpareMetadata="2"/></trc:Options>' % (spare, 8 - len(rec['tracks'])))


@SERVICE.op('CreateTrack')
def create_track(st, req, ctx):
    rec = recorder.of(st).recording(soap.text(req, 'RecordingToken'))
    kind = soap.text(req, 'TrackConfiguration', 'TrackType')
    prefix = {'Video': 'VIDEO', 'Audio': 'AUDIO', 'Metadata': 'META'}.get(kind)
    if prefix is None:
        raise soap.Fault('ter:InvalidArgVal/ter:BadConfiguration', 'track type %s' % kind)
    n = 1
    while '%s%03d' % (prefix, n) in rec['tracks']:
        n += 1
    token = '%s%03d' % (prefix, n)
    rec['tracks'][token] = {'type': kind, 'description': soap.text(req, 'TrackConfiguration', 'Description')}
    return '<trc:TrackToken>%s</trc:TrackToken>' % token


def _track(st, req):
    rec = recorder.of(st).recording(soap.text(req, 'RecordingToken'))
    token = soap.text(req, 'TrackToken')
    if token not in rec['tracks']:
        raise soap.Fault('ter:InvalidArgVal/ter:NoTrack', 'no track %s' % token)
    return rec, token


@SERVICE.op('DeleteTrack')
def delete_track(st, req, ctx):
    rec, token = _track(st, req)
    del rec['tracks'][token]
    return ''


@SERVICE.op('GetTrackConfiguration')
def get_track_configuration(st, req, ctx):
    rec, token = _track(st, req)
    tr = rec['tracks'][token]
    return ('<trc:TrackConfiguration><tt:TrackType>%s</tt:TrackType><tt:Description>%s</tt:Description>'
            '</trc:TrackConfiguration>' % (tr['type'], x(tr['description'])))


@SERVICE.op('SetTrackConfiguration')
def set_track_configuration(st, req, ctx):
    rec, token = _track(st, req)
    track = rec['tracks'][token]
    track['description'] = soap.text(req, 'TrackConfiguration', 'Description')
    # The type written is kept, as a device that allows it would.
    kind = soap.text(req, 'TrackConfiguration', 'TrackType')
    if kind not in ('Video', 'Audio', 'Metadata', 'Extended'):
        raise soap.Fault('ter:InvalidArgVal/ter:BadConfiguration', 'track type %s' % kind)
    track['type'] = kind
    return ''


@SERVICE.op('CreateRecordingJob')
def create_recording_job(st, req, ctx):
    store = recorder.of(st)
    job = _read_job(store, soap.child(req, 'JobConfiguration'))
    _auto_receivers(store, job)
    job['token'] = store.new_token('Job')
    store.jobs[job['token']] = job
    store.update_status(job['recording'])
    return ('<trc:JobToken>%s</trc:JobToken><trc:JobConfiguration>%s</trc:JobConfiguration>'
            % (x(job['token']), _job_xml(job)))


@SERVICE.op('DeleteRecordingJob')
def delete_recording_job(st, req, ctx):
    store = recorder.of(st)
    job = store.job(soap.text(req, 'JobToken'))
    store.delete_job(job['token'])
    store.update_status(job['recording'])
    return ''


@SERVICE.op('GetRecordingJobs')
def get_recording_jobs(st, req, ctx):
    return ''.join('<trc:JobItem><tt:JobToken>%s</tt:JobToken><tt:JobConfiguration>%s</tt:JobConfiguration>'
                   '</trc:JobItem>' % (x(j['token']), _job_xml(j)) for j in recorder.of(st).jobs.values())


@SERVICE.op('SetRecordingJobConfiguration')
def set_recording_job_configuration(st, req, ctx):
    store = recorder.of(st)
    old = store.job(soap.text(req, 'JobToken'))
    job = _read_job(store, soap.child(req, 'JobConfiguration'))
    _auto_receivers(store, job)
    job['token'] = old['token']
    store.jobs[old['token']] = job
    store.update_status(old['recording'])
    store.update_status(job['recording'])
    return '<trc:JobConfiguration>%s</trc:JobConfiguration>' % _job_xml(job)


@SERVICE.op('GetRecordingJobConfiguration')
def get_recording_job_configuration(st, req, ctx):
    job = recorder.of(st).job(soap.text(req, 'JobToken'))
    return '<trc:JobConfiguration>%s</trc:JobConfiguration>' % _job_xml(job)


@SERVICE.op('SetRecordingJobMode')
def set_recording_job_mode(st, req, ctx):
    store = recorder.of(st)
    job = store.job(soap.text(req, 'JobToken'))
    mode = soap.text(req, 'Mode')
    if mode not in ('Active', 'Idle'):
        raise soap.Fault('ter:InvalidArgVal/ter:BadConfiguration', 'job mode %s' % mode)
    job['mode'] = mode
    store.update_status(job['recording'])
    return ''


@SERVICE.op('GetRecordingJobState')
def get_recording_job_state(st, req, ctx):
    store = recorder.of(st)
    job = store.job(soap.text(req, 'JobToken'))
    state = 'Active' if job['mode'] == 'Active' else 'Idle'
    sources = ''
    for src in job['sources']:
        tracks = ''.join('<tt:Track><tt:SourceTag>%s</tt:SourceTag><tt:Destination>%s</tt:Destination>'
                         '<tt:State>%s</tt:State></tt:Track>' % (x(tag), x(dest), state)
                         for tag, dest in src['tracks'])
        sources += ('<tt:Sources><tt:SourceToken Type="%s"><tt:Token>%s</tt:Token></tt:SourceToken>'
                    '<tt:State>%s</tt:State><tt:Tracks>%s</tt:Tracks></tt:Sources>'
                    % (x(src['source_type'] or recorder.PROFILE_TYPE), x(src['source_token']), state, tracks))
    return ('<trc:State><tt:RecordingToken>%s</tt:RecordingToken><tt:State>%s</tt:State>%s</trc:State>'
            % (x(job['recording']), state, sources))
