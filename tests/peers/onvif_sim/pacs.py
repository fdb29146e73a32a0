"""State and paging shared by the physical access control services (access
control, door control, credential, access rules and schedule).

Each service keeps its entries in families (ordered by token). Paged reads
honour Limit up to the service's MaxLimit and hand out start references of the
form "<generation>:<index>"; any change to a family moves its generation on, so
a reference taken before the change is refused with ter:InvalidStartReference.

Control keys (POST /sim/control):
  pacs_max_limit     MaxLimit of every service (int), or {service key: int}
  pacs_ignore_limit  true: a paged read returns the whole family in one page
  pacs_ref_len       start references are padded with "x" to this length
  pacs_fill          {family: n}: the family holds n made-up entries from now on
                     (families: accesspoints, areas, doors, credentials,
                     accessprofiles, schedules, specialdaygroups)
"""

import collections
import re

from . import registry, soap

DEFAULT_MAX_LIMIT = 10


class Family:
    def __init__(self, name, prefix):
        self.name = name
        self.prefix = prefix  # made-up tokens: prefix_1, prefix_2 ...
        self.items = collections.OrderedDict()
        self.generation = 1
        self.next_id = 1

    def changed(self):
        self.generation += 1

    def new_token(self, wanted=''):
        if wanted:
            return wanted
        while True:
            token = '%s_%d' % (self.prefix, self.next_id)
            self.next_id += 1
            if token not in self.items:
                return token

    def put(self, token, item):
        self.items[token] = item
        self.changed()

    def remove(self, token):
        del self.items[token]
        self.changed()

    def need(self, token):
        item = self.items.get(token)
        if item is None:
            raise soap.Fault('ter:NotFound', 'no %s %s' % (self.name, token))
        return item


class Store:
    def __init__(self):
        self.max_limit = {}
        self.ignore_limit = False
        self.ref_len = 0
        self.families = {}

    def family(self, name, prefix):
        if name not in self.families:
            self.families[name] = Family(name, prefix)
        return self.families[name]

    def limit_of(self, service):
        return int(self.max_limit.get(service, self.max_limit.get('*', DEFAULT_MAX_LIMIT)))


def store(st):
    if not hasattr(st, 'pacs'):
        st.pacs = Store()
    return st.pacs


# pacs_fill: family name -> (family_of(st), make(index) -> (token, item)).
FILLERS = {}


def filler(name, family_of):
    """Registers make(index) -> (token, item), the entries pacs_fill makes."""
    def register(make):
        FILLERS[name] = (family_of, make)
        return make
    return register


def make_ref(s, fam, index):
    ref = '%d:%d' % (fam.generation, index)
    if s.ref_len > len(ref):
        ref += 'x' * (s.ref_len - len(ref))
    return ref


def page(st, service, fam, req):
    """(entries of the page, the next start reference or None)."""
    s = store(st)
    items = list(fam.items.values())
    start = 0
    ref = soap.text(req, 'StartReference')
    if ref:
        m = re.match(r'^(\d+):(\d+)x*$', ref)
        if m is None or int(m.group(1)) != fam.generation or int(m.group(2)) > len(items):
            raise soap.Fault('ter:InvalidStartReference', 'start reference %s is not valid' % ref[:40])
        start = int(m.group(2))
    max_limit = s.limit_of(service)
    if s.ignore_limit:
        size = len(items)
    else:
        text = soap.text(req, 'Limit')
        size = int(text) if re.match(r'^-?\d+$', text or '') else 0
        if size <= 0 or size > max_limit:
            size = max_limit
    chosen = items[start:start + size]
    end = start + len(chosen)
    return chosen, (make_ref(s, fam, end) if end < len(items) else None)


def by_tokens(st, service, fam, req, tag='Token'):
    """The entries the request names (unknown tokens are passed over); more
    tokens than MaxLimit are refused with ter:TooManyItems."""
    tokens = [(c.text or '').strip() for c in req if soap.local(c.tag) == tag]
    if len(tokens) > store(st).limit_of(service):
        raise soap.Fault('ter:TooManyItems', '%d tokens, more than MaxLimit' % len(tokens))
    return [fam.items[t] for t in tokens if t in fam.items]


def listed(st, service, fam, req, xml):
    """The reply of a token-list read: xml(entry) of each entry named."""
    return ''.join(xml(i) for i in by_tokens(st, service, fam, req))


def paged(st, service, prefix, fam, req, xml):
    """The reply of a paged read: the next reference, then xml(entry) of each entry."""
    items, ref = page(st, service, fam, req)
    return ref_xml(prefix, ref) + ''.join(xml(i) for i in items)


def create(fam, item, what, prefix):
    """Stores a new entry under a token the camera gives; the Token reply."""
    if item['token']:
        raise soap.Fault('ter:InvalidArgVal', 'the camera gives the token of a new %s' % what)
    item['token'] = fam.new_token()
    fam.put(item['token'], item)
    return '<%s:Token>%s</%s:Token>' % (prefix, soap.x(item['token']), prefix)


def delete(fam, req):
    token = soap.text(req, 'Token')
    fam.need(token)
    fam.remove(token)
    return ''


def ref_xml(prefix, ref):
    return '<%s:NextStartReference>%s</%s:NextStartReference>' % (prefix, soap.x(ref), prefix) if ref else ''


def control(server, cfg):
    st = server.state
    with st.lock:
        s = store(st)
        if 'pacs_max_limit' in cfg:
            v = cfg['pacs_max_limit']
            s.max_limit = dict(v) if isinstance(v, dict) else {'*': int(v)}
        if 'pacs_ignore_limit' in cfg:
            s.ignore_limit = bool(cfg['pacs_ignore_limit'])
        if 'pacs_ref_len' in cfg:
            s.ref_len = int(cfg['pacs_ref_len'])
        for name, n in (cfg.get('pacs_fill') or {}).items():
            if name not in FILLERS:
                continue
            family_of, make = FILLERS[name]
            fam = family_of(st)
            fam.items.clear()
            for i in range(int(n)):
                token, item = make(i + 1)
                fam.items[token] = item
            fam.changed()


registry.CONTROL_HOOKS.append(control)
