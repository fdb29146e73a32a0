"""Registry of simulated ONVIF services and their operations.

A service module (one file per service, found by name by load_all) makes its
service known with SERVICE = registry.Service(...) and registers each
operation with @SERVICE.op('Name'). The device service's GetServices and
GetCapabilities list what the registry holds and the camera offers; nothing
else needs editing when a service module is added.
"""

import importlib
import pkgutil

SERVICES = []
# Hooks called as hook(server, cfg) with each /sim/control object.
CONTROL_HOOKS = []
# Sections of GET /sim/state: name -> fn(server) returning a JSON-able value. A service
# module adds the part of the camera's state it keeps (what the client set or asked for).
STATE_SECTIONS = {}

# Children of tt:Capabilities and of its Extension, in schema order: a service
# whose caps_name is one of them is listed by GetCapabilities there.
CAPABILITIES_TOP = ['Analytics', 'Device', 'Events', 'Imaging', 'Media', 'PTZ']
CAPABILITIES_EXTENSION = ['DeviceIO', 'Display', 'Recording', 'Search', 'Replay', 'Receiver',
                          'AnalyticsDevice']


class Service:
    """One ONVIF service: namespace, body prefix, address path and operations.

    An operation handler is called as handler(state, request_element, ctx) and
    returns the children of the <Name>Response element as XML text (or raises
    soap.Fault).

    offered_as names the service a camera offers this one with (the
    WS-BaseNotification operations come with the event service); it is the
    key itself by default, and only such services are advertised.
    default: the default camera offers it; the others join with --with.
    caps_name: the element of GetCapabilities that lists it (None: none).
    capabilities: fn(state) -> the children after XAddr of that element.
    """

    def __init__(self, key, namespace, prefix, path, caps_name=None, offered_as=None, default=True,
                 capabilities=None):
        self.key = key
        self.offered_as = offered_as or key
        self.namespace = namespace
        self.prefix = prefix
        self.path = path
        self.caps_name = caps_name
        self.default = default
        self.capabilities = capabilities
        self.ops = {}
        SERVICES.append(self)

    def op(self, name, action=None):
        def register(fn):
            self.ops[action or '%s/%s' % (self.namespace, name)] = (name, fn)
            return fn
        return register


def load_all():
    """Imports every service module of the package once."""
    package = importlib.import_module(__package__)
    for info in pkgutil.iter_modules(package.__path__):
        if info.name not in ('registry', 'server', 'soap', 'auth', 'state'):
            importlib.import_module('%s.%s' % (__package__, info.name))


def keys():
    """Keys of the advertised services (the names --with and --without take)."""
    return [s.key for s in SERVICES if s.offered_as == s.key]


def default_keys():
    return {s.key for s in SERVICES if s.offered_as == s.key and s.default}


# The default camera's services in the order it lists them; services added
# with --with follow in the order their modules load (by name).
LISTING_ORDER = ['device', 'media', 'media2', 'ptz', 'imaging', 'events', 'analytics']


def advertised(offered):
    """The advertised services the camera offers, in listing order."""
    found = [s for s in SERVICES if s.offered_as == s.key and s.key in offered]
    rank = {k: i for i, k in enumerate(LISTING_ORDER)}
    return sorted(found, key=lambda s: rank.get(s.key, len(LISTING_ORDER)))


def find(action):
    """(service, name, handler) for a SOAPAction, or None."""
    for svc in SERVICES:
        if action in svc.ops:
            name, fn = svc.ops[action]
            return svc, name, fn
    return None


def apply_control(server, cfg):
    """Hands a control object to the hooks service modules registered."""
    for hook in CONTROL_HOOKS:
        hook(server, cfg)


def state_report(server):
    """What GET /sim/state answers: every registered section, by name."""
    with server.state.lock:
        return {name: fn(server) for name, fn in sorted(STATE_SECTIONS.items())}
