"""Registry of simulated ONVIF services and their operations."""

import importlib
import pkgutil

SERVICES = []
# Hooks called as hook(server, cfg) with each /sim/control object.
CONTROL_HOOKS = []


class Service:
    """One ONVIF service: namespace, body prefix, address path and operations.

    An operation handler is called as handler(state, request_element, ctx) and
    returns the children of the <Name>Response element as XML text (or raises
    soap.Fault).

    offered_as names the service a camera offers this one with (the
    WS-BaseNotification operations come with the event service); it is the
    key itself by default.
    """

    def __init__(self, key, namespace, prefix, path, caps_name=None, offered_as=None):
        self.key = key
        self.offered_as = offered_as or key
        self.namespace = namespace
        self.prefix = prefix
        self.path = path
        self.caps_name = caps_name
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
