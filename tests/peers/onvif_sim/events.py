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
                         'on_subscribe': [], 'seq': 0}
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
    if 'events_push' in cfg:
        push(server, int(cfg['events_push']))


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
    limit = soap.text(req, 'MessageLimit')
    limit = int(limit) if limit.isdigit() else 1
    taken, sub.queue = sub.queue[:limit], sub.queue[limit:]
    return ('<tev:CurrentTime>%s</tev:CurrentTime><tev:TerminationTime>%s</tev:TerminationTime>%s'
            % (_utc(time.time()), _utc(sub.expires), ''.join(taken)))
