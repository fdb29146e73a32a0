"""Event service (ver10 events WSDL) with the WS-BaseNotification subscription
manager: push subscriptions that POST Notify to the consumer address they were
given, renewal, unsubscribing, pull points and PullMessages.

A subscription is named by two reference parameters (SubscriptionId and Key)
that the client must send back whole in the header of Renew, Unsubscribe and
PullMessages; a request with either missing or wrong fails.

Control keys (POST /sim/control):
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


class Subscription:
    def __init__(self, sid, kind, consumer, seconds):
        self.sid = sid
        self.key = 'k%d-%s' % (sid, 'x' * 8)
        self.kind = kind
        self.consumer = consumer
        self.expires = time.time() + seconds
        self.queue = []


def _events(st):
    with st.lock:
        if not hasattr(st, 'events'):
            st.events = {'subs': {}, 'next': 1, 'renew_fail': False, 'renew_delay_ms': 0,
                         'on_subscribe': [], 'seq': 0, 'cond': threading.Condition(st.lock)}
        return st.events


def _utc(t):
    return time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(t))


def _seconds(text, default=60):
    m = re.fullmatch(r'PT(\d+)S', text or '')
    return int(m.group(1)) if m else default


def _reference(st, sub, path):
    return ('<wsa:Address>%s%s</wsa:Address><wsa:ReferenceParameters>'
            '<sim:SubscriptionId xmlns:sim="%s">%d</sim:SubscriptionId>'
            '<sim:Key xmlns:sim="%s">%s</sim:Key></wsa:ReferenceParameters>'
            % (x(st.base_url()), path, SIM_NS, sub.sid, SIM_NS, x(sub.key)))


def _find(st, ctx, kind):
    """The subscription named by the request header's reference parameters."""
    header = ctx.get('header')
    sid = soap.text(header, 'SubscriptionId')
    key = soap.text(header, 'Key')
    sub = _events(st)['subs'].get(int(sid)) if sid.isdigit() else None
    if sub is None or sub.key != key or sub.kind != kind:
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
    sub = Subscription(ev['next'], 'push', consumer, seconds)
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
    return ('<wsnt:SubscriptionReference>%s</wsnt:SubscriptionReference><wsnt:CurrentTime>%s</wsnt:CurrentTime>'
            '<wsnt:TerminationTime>%s</wsnt:TerminationTime>'
            % (_reference(st, sub, '/onvif/subscription/%d' % sub.sid), _utc(now), _utc(sub.expires)))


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
    header = ctx.get('header')
    sid = soap.text(header, 'SubscriptionId')
    for kind in ('push', 'pull'):
        try:
            sub = _find(st, ctx, kind)
        except soap.Fault:
            continue
        del _events(st)['subs'][sub.sid]
        return ''
    raise soap.Fault('ter:InvalidArgVal', 'no subscription %r' % sid)


@EVENTS.op('CreatePullPointSubscription',
           action=soap.NS['tev'] + '/EventPortType/CreatePullPointSubscriptionRequest')
def create_pull_point_subscription(st, req, ctx):
    seconds = _seconds(soap.text(req, 'InitialTerminationTime'))
    ev = _events(st)
    sub = Subscription(ev['next'], 'pull', '', seconds)
    ev['next'] += 1
    ev['subs'][sub.sid] = sub
    return ('<tev:SubscriptionReference>%s</tev:SubscriptionReference><wsnt:CurrentTime>%s</wsnt:CurrentTime>'
            '<wsnt:TerminationTime>%s</wsnt:TerminationTime>'
            % (_reference(st, sub, '/onvif/pullpoint/%d' % sub.sid), _utc(time.time()), _utc(sub.expires)))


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
