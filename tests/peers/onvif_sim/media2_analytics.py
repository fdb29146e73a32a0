"""Media 2 side of video analytics (ver20 media WSDL): the analytics configuration a
profile holds and GetAnalyticsConfigurations (media_profile_ops adds it to a profile).

A profile's configuration is written by analytics.profile_xml (media2.py calls it).
A profile dict's key "analytics" holds the token of its analytics configuration
(absent or None: the profile has none). Control key (POST /sim/control):
  profile_analytics  {profile token: configuration token or null}
"""

from . import analytics, registry, soap
from .media2 import SERVICE


@SERVICE.op('GetAnalyticsConfigurations')
def get_analytics_configurations(st, req, ctx):
    token = soap.text(req, 'ConfigurationToken')
    profile = soap.text(req, 'ProfileToken')
    if profile and st.profile(profile) is None:
        raise soap.Fault('ter:NoProfile', 'no profile %s' % profile)
    found = [c for c in analytics.configs(st) if not token or c['token'] == token]
    if token and not found:
        raise soap.Fault('ter:NoConfig', 'no analytics configuration %s' % token)
    return ''.join(analytics.analytics_config_xml('tr2:Configurations', c) for c in found)


def control(server, cfg):
    st = server.state
    if 'profile_analytics' not in cfg:
        return
    with st.lock:
        for token, config in cfg['profile_analytics'].items():
            p = st.profile(token)
            if p is not None:
                p['analytics'] = config


registry.CONTROL_HOOKS.append(control)
