"""The recorder's state shared by the recording, search, replay and receiver
modules: recordings with their tracks, recording jobs, receivers and search
sessions. Kept on the camera state, made on first use with two recordings."""

import time

from . import registry, soap

RECEIVER_TYPE = 'http://www.onvif.org/ver10/schema/Receiver'
PROFILE_TYPE = 'http://www.onvif.org/ver10/schema/Profile'


class Recorder:
    def __init__(self, st):
        self.st = st
        self.recordings = {}   # token -> recording dict, in creation order
        self.jobs = {}         # token -> job dict
        self.receivers = {}    # token -> receiver dict
        self.searches = {}     # token -> search session dict
        self.next_id = 1
        # The first two recordings keep the camera's first profile (Profile_1 of the
        # one-source camera, Profile_1_1 of a camera with channels).
        profiles = getattr(st, 'profiles', None) or [{'token': 'Profile_1'}]
        first = profiles[0].get('token', 'Profile_1')
        for _ in range(2):
            self.create_recording({'SourceId': first, 'Name': 'mainStream', 'Location': 'Entrance',
                                   'Description': 'Main stream',
                                   'Address': st.rtsp_url.replace('{profile}', first)}, 'Recording of the main stream')

    def new_token(self, prefix):
        token = '%s_%d' % (prefix, self.next_id)
        self.next_id += 1
        return token

    def create_recording(self, source, content, retention=None):
        token = self.new_token('Recording')
        now = int(self.st.now())
        self.recordings[token] = {
            'token': token, 'source': dict(source), 'content': content, 'retention': retention,
            'earliest': now - 3600, 'latest': now, 'status': 'Stopped',
            'tracks': {'VIDEO001': {'type': 'Video', 'description': 'Video track'},
                       'AUDIO001': {'type': 'Audio', 'description': 'Audio track'},
                       'META001': {'type': 'Metadata', 'description': 'Metadata track'}},
        }
        return token

    def recording(self, token):
        rec = self.recordings.get(token)
        if rec is None:
            raise soap.Fault('ter:InvalidArgVal/ter:NoRecording', 'no recording %s' % token)
        return rec

    def job(self, token):
        job = self.jobs.get(token)
        if job is None:
            raise soap.Fault('ter:InvalidArgVal/ter:NoRecordingJob', 'no recording job %s' % token)
        return job

    def receiver(self, token):
        rcv = self.receivers.get(token)
        if rcv is None:
            raise soap.Fault('ter:InvalidArgVal/ter:UnknownToken', 'no receiver %s' % token)
        return rcv

    def create_receiver(self, mode, uri, stream, protocol, auto=False):
        token = self.new_token('Receiver')
        self.receivers[token] = {'token': token, 'mode': mode, 'uri': uri, 'stream': stream,
                                 'protocol': protocol, 'auto': auto}
        return token

    def receiver_in_use(self, token):
        return any(s.get('source_token') == token for j in self.jobs.values() for s in j['sources'])

    def delete_job(self, token):
        job = self.jobs.pop(token)
        for src in job['sources']:
            rcv = self.receivers.get(src.get('source_token'))
            if rcv is not None and rcv['auto']:
                del self.receivers[rcv['token']]

    def delete_recording(self, token):
        self.recording(token)
        for job_token in [t for t, j in self.jobs.items() if j['recording'] == token]:
            self.delete_job(job_token)
        del self.recordings[token]

    def update_status(self, recording_token):
        rec = self.recordings.get(recording_token)
        if rec is not None:
            active = any(j['mode'] == 'Active' for j in self.jobs.values() if j['recording'] == recording_token)
            rec['status'] = 'Recording' if active else 'Stopped'
            if active:
                rec['latest'] = int(self.st.now())


def of(st):
    """The recorder of a camera state, made on first use."""
    with st.lock:
        if getattr(st, 'recorder', None) is None:
            st.recorder = Recorder(st)
        return st.recorder


def utc(t):
    return time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(t))


def source_xml(src):
    x = soap.x
    return ('<tt:Source><tt:SourceId>%s</tt:SourceId><tt:Name>%s</tt:Name><tt:Location>%s</tt:Location>'
            '<tt:Description>%s</tt:Description><tt:Address>%s</tt:Address></tt:Source>'
            % (x(src.get('SourceId', '')), x(src.get('Name', '')), x(src.get('Location', '')),
               x(src.get('Description', '')), x(src.get('Address', ''))))


def read_source(elem):
    return {k: soap.text(elem, k) for k in ('SourceId', 'Name', 'Location', 'Description', 'Address')}


def parse_duration(text):
    """Seconds of a PTnS / PTnM / PTnH duration, or None."""
    if not text.startswith('PT') or len(text) < 4:
        return None
    total, num = 0, ''
    for c in text[2:]:
        if c.isdigit():
            num += c
        elif c in 'HMS' and num:
            total += int(num) * {'H': 3600, 'M': 60, 'S': 1}[c]
            num = ''
        else:
            return None
    return total if not num else None


def control(server, cfg):
    """Control keys of the recorder:
    recording_tracks {recording: [[token, type text, description]]} replaces the
    tracks of a recording (any type text, also one ONVIF does not know);
    receivers_raw [{token, mode, uri, stream, protocol}] replaces the receivers
    with these texts as they are."""
    st = server.state
    if 'recording_tracks' not in cfg and 'receivers_raw' not in cfg:
        return
    with st.lock:
        store = of(st)
        for token, tracks in (cfg.get('recording_tracks') or {}).items():
            rec = store.recording(token)
            rec['tracks'] = {str(t[0]): {'type': str(t[1]), 'description': str(t[2])} for t in tracks}
        if 'receivers_raw' in cfg:
            store.receivers = {}
            for r in cfg['receivers_raw']:
                store.receivers[str(r['token'])] = {
                    'token': str(r['token']), 'mode': str(r.get('mode', 'AutoConnect')), 'uri': str(r.get('uri', '')),
                    'stream': str(r.get('stream', 'RTP-Unicast')), 'protocol': str(r.get('protocol', 'RTSP')),
                    'auto': False}


def report(server):
    """/sim/state section 'recorder': what the recorder holds now."""
    store = getattr(server.state, 'recorder', None)
    if store is None:
        return None
    return {
        'recordings': [{'token': r['token'], 'source': dict(r['source']), 'content': r['content'],
                        'retention': r['retention'],
                        'tracks': [{'token': t, 'type': tr['type'], 'description': tr['description']}
                                   for t, tr in r['tracks'].items()]}
                       for r in store.recordings.values()],
        'jobs': [{'token': j['token'], 'recording': j['recording'], 'mode': j['mode'], 'priority': j['priority'],
                  'sources': [{'token': s.get('source_token', ''), 'type': s.get('source_type', ''),
                               'auto_create_receiver': s.get('auto'),
                               'tracks': [list(t) for t in s.get('tracks', [])]} for s in j['sources']]}
                 for j in store.jobs.values()],
        'receivers': [dict(r) for r in store.receivers.values()],
    }


registry.CONTROL_HOOKS.append(control)
registry.STATE_SECTIONS['recorder'] = report
