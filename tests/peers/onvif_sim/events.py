"""Event service (ver10 events WSDL) with the WS-BaseNotification subscription
manager: push subscriptions that POST Notify to the consumer address they were
given, renewal, unsubscribing, pull points and PullMessages.

A subscription is named by two reference parameters (SubscriptionId and Key)
that the client must send back whole in the header of Renew, Unsubscribe and
PullMessages; a request with either missing or wrong fails. The address mode
(events_address) changes how later subscriptions are named:
  path    (default) address ".../onvif/subscription/N" or ".../onvif/pullpoint/N",
          and the two reference parameters above
  query   address ".../onvif/events_service?sub=N" and no reference parameters:
          a request on the subscription must be posted to that path and query
  header  address ".../onvif/event_service" for every subscription; the two
          reference parameters' namespace is declared on SubscriptionReference,
          not on them, and each must come back as a header block of its own
          marked wsa:IsReferenceParameter="true"

Control keys (POST /sim/control):
  events_address         path | query | header: how later subscriptions are named
  events_renew_fail      true: Renew answers a fault
  events_renew_delay_ms  Renew waits this long before answering
  events_on_subscribe    list of message counts: after each Subscribe, one
                         Notify per entry is POSTed to the consumer address
  events_push            N: one Notify of N messages to every push subscription
                         now (the answer follows the POSTs), and N messages
                         queued on every pull point
  events_raise           {topic, source, key, data: [[name, value]...], op or
                         null, utc or null, count}: count copies of that message
                         in one Notify to push subscriptions and on pull points
  events_motion          {source, active}: cell motion with the configuration
                         token of that video source
PullMessages on an empty pull point holds until a message arrives or its
Timeout ends, as cameras do.
Each Notify POST is logged as {"method": "NOTIFY", "path": <consumer address>,
"op": "Notify", "status": "<answer status>", "count": "N"}; the end of a Renew as
{"method": "EVENT", "op": "RenewDone"}.
"""

import http.client
import re
import threading
import time
import urllib.parse

from . import registry, soap
from .soap import x

EVENTS = registry.Service('events', soap.NS['tev'], 'tev', '/onvif/event_service', 'Events')
EVENTS.capabilities = lambda st: (
    '<tt:WSSubscriptionPolicySupport>true</tt:WSSubscriptionPolicySupport>'
    '<tt:WSPullPointSupport>true</tt:WSPullPointSupport>'
    '<tt:WSPausableSubscriptionManagerInterfaceSupport>false</tt:WSPausableSubscriptionManagerInterfaceSupport>')
WSN = registry.Service('wsn', soap.NS['wsnt'], 'wsnt', '/onvif/event_service', offered_as='events')

WSN_BW = 'http://docs.oasis-open.org/wsn/bw-2'
SIM_NS = 'urn:vextora:sim:events'
NOTIFY_ACTION = WSN_BW + '/NotificationConsumer/Notify'
TOPIC_DIALECT = 'http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet'
TOPICS_NS = 'http://www.onvif.org/ver10/topics'


WSA = 'http://www.w3.org/2005/08/addressing'
ADDRESS_MODES = ('path', 'query', 'header')


class Subscription:
    def __init__(self, sid, kind, consumer, seconds, mode='path'):
        self.sid = sid
        self.mode = mode
        self.key = 'k%d-%s' % (sid, 'x' * 8)
        self.kind = kind
        self.consumer = consumer
        self.expires = time.time() + seconds
        self.queue = []


def _events(st):
    with st.lock:
        if not hasattr(st, 'events'):
            st.events = {'subs': {}, 'next': 1, 'renew_fail': False, 'renew_delay_ms': 0, 'address': 'path',
                         'on_subscribe': [], 'seq': 0, 'cond': threading.Condition(st.lock)}
        return st.events


def _utc(t):
    return time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(t))


def _seconds(text, default=60):
    m = re.fullmatch(r'PT(\d+)S', text or '')
    return int(m.group(1)) if m else default


def _reference(st, sub, tag, path):
    """The SubscriptionReference element (tag: its prefixed name) naming sub."""
    base = st.base_url()
    if sub.mode == 'query':
        return '<%s><wsa:Address>%s/onvif/events_service?sub=%d</wsa:Address></%s>' % (tag, x(base), sub.sid, tag)
    if sub.mode == 'header':
        return ('<%s xmlns:vxs="%s"><wsa:Address>%s/onvif/event_service</wsa:Address><wsa:ReferenceParameters>'
                '<vxs:SubscriptionId>%d</vxs:SubscriptionId><vxs:Key>%s</vxs:Key></wsa:ReferenceParameters></%s>'
                % (tag, SIM_NS, x(base), sub.sid, x(sub.key), tag))
    return ('<%s><wsa:Address>%s%s</wsa:Address><wsa:ReferenceParameters>'
            '<sim:SubscriptionId xmlns:sim="%s">%d</sim:SubscriptionId>'
            '<sim:Key xmlns:sim="%s">%s</sim:Key></wsa:ReferenceParameters></%s>'
            % (tag, x(base), path, SIM_NS, sub.sid, SIM_NS, x(sub.key), tag))


def _header_block(header, name):
    """The header block {SIM_NS}name when marked as a reference parameter, else None."""
    for elem in (header if header is not None else []):
        if elem.tag == '{%s}%s' % (SIM_NS, name):
            mark = elem.get('{%s}IsReferenceParameter' % WSA, '')
            return elem if mark.strip() in ('true', '1') else None
    return None


def _find(st, ctx, kind):
    """The subscription named by the request: the query of its path for one issued
    in query mode, else the header's reference parameters."""
    subs = _events(st)['subs']
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(ctx.get('path', '')).query)
    if 'sub' in query:
        sid = query['sub'][0]
        sub = subs.get(int(sid)) if sid.isdigit() else None
        if sub is None or sub.mode != 'query' or sub.kind != kind:
            raise soap.Fault('ter:InvalidArgVal', 'no %s subscription at ?sub=%s' % (kind, sid))
        return sub
    header = ctx.get('header')
    sid = soap.text(header, 'SubscriptionId')
    key = soap.text(header, 'Key')
    sub = subs.get(int(sid)) if sid.isdigit() else None
    if sub is not None and sub.mode == 'header':
        marked = [_header_block(header, n) for n in ('SubscriptionId', 'Key')]
        if any(m is None for m in marked):
            raise soap.Fault('ter:InvalidArgVal', 'reference parameters of subscription %s are not header '
                             'blocks marked wsa:IsReferenceParameter="true"' % sid)
    if sub is None or sub.mode == 'query' or sub.key != key or sub.kind != kind:
        raise soap.Fault('ter:InvalidArgVal', 'no %s subscription %r with key %r' % (kind, sid, key))
    return sub


def _message_xml(seq):
    """One NotificationMessage; seq numbers the messages of the simulator."""
    return ('<wsnt:NotificationMessage><wsnt:Topic Dialect="%s" xmlns:tns1="%s">'
            'tns1:RuleEngine/CellMotionDetector/Motion</wsnt:Topic><wsnt:Message>'
            '<tt:Message UtcTime="%s" PropertyOperation="Changed"><tt:Source>'
            '<tt:SimpleItem Name="VideoSourceConfigurationToken" Value="VideoSourceConfig_1"/>'
            '<tt:SimpleItem Name="Rule" Value="MyMotionDetectorRule"/></tt:Source><tt:Data>'
            '<tt:SimpleItem Name="IsMotion" Value="%s"/><tt:SimpleItem Name="Sequence" Value="%d"/>'
            '</tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>'
            % (TOPIC_DIALECT, TOPICS_NS, _utc(1700000000 + seq), 'true' if seq % 2 else 'false', seq))


def _items(pairs):
    return ''.join('<tt:SimpleItem Name="%s" Value="%s"/>' % (x(str(n)), x(str(v))) for n, v in pairs or [])


def _raised_xml(spec):
    """One NotificationMessage from an events_raise object."""
    op = spec.get('op')
    utc = spec.get('utc')
    attrs = ''
    if utc is not None:
        attrs += ' UtcTime="%s"' % (x(utc) if isinstance(utc, str) else _utc(float(utc)))
    if op is not None:
        attrs += ' PropertyOperation="%s"' % x(op)
    return ('<wsnt:NotificationMessage><wsnt:Topic Dialect="%s" xmlns:tns1="%s">%s</wsnt:Topic><wsnt:Message>'
            '<tt:Message%s><tt:Source>%s</tt:Source><tt:Key>%s</tt:Key><tt:Data>%s</tt:Data></tt:Message>'
            '</wsnt:Message></wsnt:NotificationMessage>'
            % (TOPIC_DIALECT, TOPICS_NS, x(spec.get('topic', '')), attrs, _items(spec.get('source')),
               _items(spec.get('key')), _items(spec.get('data'))))


def raise_messages(server, messages):
    """One Notify of messages to every push subscription; the same on every pull point."""
    st = server.state
    with st.lock:
        subs = list(_events(st)['subs'].values())
        for sub in subs:
            if sub.kind == 'pull':
                sub.queue.extend(messages)
        _events(st)['cond'].notify_all()
    for sub in subs:
        if sub.kind == 'push':
            post_notify(server.write_log, sub.consumer, messages)


def _motion_spec(st, cfg):
    from . import channels
    source = cfg.get('source', 'VideoSource_1')
    token = next((t for t, _, s in channels.source_configurations(st) if s == source), source)
    return {'topic': 'tns1:RuleEngine/CellMotionDetector/Motion',
            'source': [['VideoSourceConfigurationToken', token], ['Rule', 'MyMotionDetectorRule']],
            'data': [['IsMotion', 'true' if cfg.get('active', True) else 'false']],
            'op': 'Changed', 'utc': time.time()}


def _take_messages(st, count):
    ev = _events(st)
    out = []
    for _ in range(count):
        ev['seq'] += 1
        out.append(_message_xml(ev['seq']))
    return out


def notify_body(messages):
    return soap.envelope('<wsnt:Notify>%s</wsnt:Notify>' % ''.join(messages))


def post_notify(log, consumer, messages):
    """POSTs one Notify to a consumer address and logs the answer's status."""
    url = urllib.parse.urlsplit(consumer)
    body = notify_body(messages)
    status = 0
    try:
        conn = http.client.HTTPConnection(url.hostname, url.port or 80, timeout=5)
        conn.request('POST', url.path or '/', body, {
            'Content-Type': 'application/soap+xml; charset=utf-8; action="%s"' % NOTIFY_ACTION,
            'Connection': 'close'})
        status = conn.getresponse().status
        conn.close()
    except (OSError, http.client.HTTPException):
        status = -1
    log({'method': 'NOTIFY', 'path': consumer, 'action': NOTIFY_ACTION, 'op': 'Notify',
                      'body': '', 'status': str(status), 'count': str(len(messages))})
    return status


def push(server, count):
    """One Notify of count messages to each push subscription; queues them on pull points."""
    st = server.state
    with st.lock:
        messages = _take_messages(st, count)
        subs = list(_events(st)['subs'].values())
        for sub in subs:
            if sub.kind == 'pull':
                sub.queue.extend(messages)
        _events(st)['cond'].notify_all()
    for sub in subs:
        if sub.kind == 'push':
            post_notify(server.write_log, sub.consumer, messages)


def control(server, cfg):
    st = server.state
    ev = _events(st)
    with st.lock:
        if 'events_renew_fail' in cfg:
            ev['renew_fail'] = bool(cfg['events_renew_fail'])
        if 'events_renew_delay_ms' in cfg:
            ev['renew_delay_ms'] = int(cfg['events_renew_delay_ms'])
        if cfg.get('events_address') in ADDRESS_MODES:
            ev['address'] = cfg['events_address']
        if 'events_on_subscribe' in cfg:
            ev['on_subscribe'] = [int(n) for n in cfg['events_on_subscribe']]
        motion = _motion_spec(st, cfg['events_motion']) if 'events_motion' in cfg else None
    if 'events_push' in cfg:
        push(server, int(cfg['events_push']))
    if 'events_raise' in cfg:
        spec = cfg['events_raise']
        raise_messages(server, [_raised_xml(spec)] * max(1, int(spec.get('count', 1))))
    if motion is not None:
        raise_messages(server, [_raised_xml(motion)])


registry.CONTROL_HOOKS.append(control)


@EVENTS.op('GetServiceCapabilities', action=soap.NS['tev'] + '/EventPortType/GetServiceCapabilitiesRequest')
def get_service_capabilities(st, req, ctx):
    return ('<tev:Capabilities WSSubscriptionPolicySupport="true" WSPullPointSupport="true" '
            'WSPausableSubscriptionManagerInterfaceSupport="false" MaxNotificationProducers="4" '
            'MaxPullPoints="4"/>')


@WSN.op('Subscribe', action=WSN_BW + '/NotificationProducer/SubscribeRequest')
def subscribe(st, req, ctx):
    consumer = soap.text(req, 'ConsumerReference', 'Address')
    url = urllib.parse.urlsplit(consumer)
    if url.scheme not in ('http', 'https') or not url.hostname:
        raise soap.Fault('ter:InvalidArgVal', 'consumer address %r' % consumer)
    seconds = _seconds(soap.text(req, 'InitialTerminationTime'))
    ev = _events(st)
    sub = Subscription(ev['next'], 'push', consumer, seconds, ev['address'])
    ev['next'] += 1
    ev['subs'][sub.sid] = sub
    counts = list(ev['on_subscribe'])
    if counts:
        log = ctx['log']

        def later():
            time.sleep(0.05)  # after the reply, as cameras do
            for n in counts:
                with st.lock:
                    messages = _take_messages(st, n)
                post_notify(log, consumer, messages)
        threading.Thread(target=later, daemon=True).start()
    now = time.time()
    return ('%s<wsnt:CurrentTime>%s</wsnt:CurrentTime><wsnt:TerminationTime>%s</wsnt:TerminationTime>'
            % (_reference(st, sub, 'wsnt:SubscriptionReference', '/onvif/subscription/%d' % sub.sid), _utc(now),
               _utc(sub.expires)))


@WSN.op('Renew', action=WSN_BW + '/SubscriptionManager/RenewRequest')
def renew(st, req, ctx):
    ev = _events(st)
    delay = ev['renew_delay_ms']
    if delay > 0:
        # Wait without the state lock, so other requests are served meanwhile.
        st.lock.release()
        try:
            time.sleep(delay / 1000.0)
        finally:
            st.lock.acquire()
    try:
        if ev['renew_fail']:
            raise soap.Fault('ter:InvalidArgVal', 'renewal refused (simulated)')
        sub = _find(st, ctx, 'push')
        sub.expires = time.time() + _seconds(soap.text(req, 'TerminationTime'))
        now = time.time()
        return ('<wsnt:TerminationTime>%s</wsnt:TerminationTime><wsnt:CurrentTime>%s</wsnt:CurrentTime>'
                % (_utc(sub.expires), _utc(now)))
    finally:
        ctx['log']({'method': 'EVENT', 'path': '', 'action': '', 'op': 'RenewDone', 'body': ''})


@WSN.op('Unsubscribe', action=WSN_BW + '/SubscriptionManager/UnsubscribeRequest')
def unsubscribe(st, req, ctx):
    why = None
    for kind in ('push', 'pull'):
        try:
            sub = _find(st, ctx, kind)
        except soap.Fault as f:
            why = f
            continue
        del _events(st)['subs'][sub.sid]
        return ''
    raise why


@EVENTS.op('CreatePullPointSubscription',
           action=soap.NS['tev'] + '/EventPortType/CreatePullPointSubscriptionRequest')
def create_pull_point_subscription(st, req, ctx):
    seconds = _seconds(soap.text(req, 'InitialTerminationTime'))
    ev = _events(st)
    sub = Subscription(ev['next'], 'pull', '', seconds, ev['address'])
    ev['next'] += 1
    ev['subs'][sub.sid] = sub
    return ('%s<wsnt:CurrentTime>%s</wsnt:CurrentTime><wsnt:TerminationTime>%s</wsnt:TerminationTime>'
            % (_reference(st, sub, 'tev:SubscriptionReference', '/onvif/pullpoint/%d' % sub.sid),
               _utc(time.time()), _utc(sub.expires)))


@EVENTS.op('PullMessages', action=soap.NS['tev'] + '/PullPointSubscription/PullMessagesRequest')
def pull_messages(st, req, ctx):
    sub = _find(st, ctx, 'pull')
    # An empty pull point holds the request until a message or the Timeout; the
    # wait releases the state lock (the condition shares it).
    deadline = time.time() + min(_seconds(soap.text(req, 'Timeout'), 0), 60)
    while not sub.queue and time.time() < deadline:
        _events(st)['cond'].wait(max(0.0, deadline - time.time()))
    limit = soap.text(req, 'MessageLimit')
    limit = int(limit) if limit.isdigit() else 1
    taken, sub.queue = sub.queue[:limit], sub.queue[limit:]
    return ('<tev:CurrentTime>%s</tev:CurrentTime><tev:TerminationTime>%s</tev:TerminationTime>%s'
            % (_utc(time.time()), _utc(sub.expires), ''.join(taken)))


def _events_state(server):
    """The subscriptions the camera still holds, as "<kind>:<mode>" names."""
    return sorted('%s:%s' % (s.kind, s.mode) for s in _events(server.state)['subs'].values())


registry.STATE_SECTIONS['events'] = _events_state
