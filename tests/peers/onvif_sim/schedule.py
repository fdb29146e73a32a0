"""Schedule service (ver10 schedule WSDL): schedules (iCalendar text with
special-day overrides), special-day groups and the state of a schedule. A
schedule an access profile uses, or a group a schedule uses, cannot be deleted
(ter:ReferenceInUse). Paging and MaxLimit: pacs.py."""

from . import accessrules, pacs, registry, soap
from .soap import x

SERVICE = registry.Service('schedule', soap.NS['tsc'], 'tsc', '/onvif/schedule_service', default=False)
KEY = 'schedule'
CALENDAR = 'BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:19700101T080000\r\nDTEND:19700101T170000\r\n' \
           'RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\nEND:VEVENT\r\nEND:VCALENDAR'


def schedules(st):
    return pacs.store(st).family('schedules', 'Schedule')


def groups(st):
    return pacs.store(st).family('specialdaygroups', 'SpecialDayGroup')


@pacs.filler('schedules', schedules)
def made_up_schedule(i):
    token = 'Schedule_%d' % i
    return token, {'token': token, 'name': 'Schedule %d' % i, 'description': None, 'standard': CALENDAR,
                   'special_days': []}


@pacs.filler('specialdaygroups', groups)
def made_up_group(i):
    token = 'SpecialDayGroup_%d' % i
    return token, {'token': token, 'name': 'Holidays %d' % i, 'description': None, 'days': None}


def opt(e, name):
    return soap.text(e, name) if soap.child(e, name) is not None else None


def read_schedule(e):
    standard = soap.child(e, 'Standard')
    return {'token': e.get('token', ''), 'name': soap.text(e, 'Name'), 'description': opt(e, 'Description'),
            'standard': (standard.text or '') if standard is not None else '',
            'special_days': [(soap.text(d, 'GroupToken'),
                              [(soap.text(r, 'From'), opt(r, 'Until')) for r in d if soap.local(r.tag) == 'TimeRange'])
                             for d in e if soap.local(d.tag) == 'SpecialDays']}


def read_group(e):
    days = soap.child(e, 'Days')
    return {'token': e.get('token', ''), 'name': soap.text(e, 'Name'), 'description': opt(e, 'Description'),
            'days': (days.text or '') if days is not None else None}


def head_xml(s):
    out = '<tsc:Name>%s</tsc:Name>' % x(s['name'])
    if s['description'] is not None:
        out += '<tsc:Description>%s</tsc:Description>' % x(s['description'])
    return out


def schedule_info_xml(s):
    return '<tsc:ScheduleInfo token="%s">%s</tsc:ScheduleInfo>' % (x(s['token']), head_xml(s))


def schedule_xml(s):
    body = head_xml(s) + '<tsc:Standard>%s</tsc:Standard>' % x(s['standard'])
    for group, ranges in s['special_days']:
        inner = ''.join('<tsc:TimeRange><tsc:From>%s</tsc:From>%s</tsc:TimeRange>'
                        % (x(f), '' if u is None else '<tsc:Until>%s</tsc:Until>' % x(u)) for f, u in ranges)
        body += '<tsc:SpecialDays><tsc:GroupToken>%s</tsc:GroupToken>%s</tsc:SpecialDays>' % (x(group), inner)
    return '<tsc:Schedule token="%s">%s</tsc:Schedule>' % (x(s['token']), body)


def group_info_xml(g):
    return '<tsc:SpecialDayGroupInfo token="%s">%s</tsc:SpecialDayGroupInfo>' % (x(g['token']), head_xml(g))


def group_xml(g):
    days = '' if g['days'] is None else '<tsc:Days>%s</tsc:Days>' % x(g['days'])
    return '<tsc:SpecialDayGroup token="%s">%s%s</tsc:SpecialDayGroup>' % (x(g['token']), head_xml(g), days)


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<tsc:Capabilities MaxLimit="%d" MaxSchedules="100" MaxTimePeriodsPerDay="10" MaxSpecialDayGroups="100" '
            'MaxDaysInSpecialDayGroup="366" MaxSpecialDaysSchedules="10" ExtendedRecurrenceSupported="true" '
            'SpecialDaysSupported="true" StateReportingSupported="true"/>' % pacs.store(st).limit_of(KEY))


def by_tokens(st, fam, req, xml):
    return pacs.listed(st, KEY, fam, req, xml)


def paged(st, fam, req, xml):
    return pacs.paged(st, KEY, 'tsc', fam, req, xml)


@SERVICE.op('GetScheduleInfo')
def get_schedule_info(st, req, ctx):
    return by_tokens(st, schedules(st), req, schedule_info_xml)


@SERVICE.op('GetSchedules')
def get_schedules(st, req, ctx):
    return by_tokens(st, schedules(st), req, schedule_xml)


@SERVICE.op('GetScheduleInfoList')
def get_schedule_info_list(st, req, ctx):
    return paged(st, schedules(st), req, schedule_info_xml)


@SERVICE.op('GetScheduleList')
def get_schedule_list(st, req, ctx):
    return paged(st, schedules(st), req, schedule_xml)


@SERVICE.op('GetSpecialDayGroupInfo')
def get_group_info(st, req, ctx):
    return by_tokens(st, groups(st), req, group_info_xml)


@SERVICE.op('GetSpecialDayGroups')
def get_groups(st, req, ctx):
    return by_tokens(st, groups(st), req, group_xml)


@SERVICE.op('GetSpecialDayGroupInfoList')
def get_group_info_list(st, req, ctx):
    return paged(st, groups(st), req, group_info_xml)


@SERVICE.op('GetSpecialDayGroupList')
def get_group_list(st, req, ctx):
    return paged(st, groups(st), req, group_xml)


def create(fam, item, what):
    return pacs.create(fam, item, what, 'tsc')


def modify(fam, item):
    fam.need(item['token'])
    fam.put(item['token'], item)
    return ''


@SERVICE.op('CreateSchedule')
def create_schedule(st, req, ctx):
    return create(schedules(st), read_schedule(soap.child(req, 'Schedule')), 'schedule')


@SERVICE.op('ModifySchedule')
def modify_schedule(st, req, ctx):
    return modify(schedules(st), read_schedule(soap.child(req, 'Schedule')))


@SERVICE.op('CreateSpecialDayGroup')
def create_group(st, req, ctx):
    return create(groups(st), read_group(soap.child(req, 'SpecialDayGroup')), 'special-day group')


@SERVICE.op('ModifySpecialDayGroup')
def modify_group(st, req, ctx):
    return modify(groups(st), read_group(soap.child(req, 'SpecialDayGroup')))


@SERVICE.op('DeleteSchedule')
def delete_schedule(st, req, ctx):
    token = soap.text(req, 'Token')
    schedules(st).need(token)
    if accessrules.schedule_in_use(st, token):
        raise soap.Fault('ter:ReferenceInUse', 'schedule %s is used by an access profile' % token)
    schedules(st).remove(token)
    return ''


@SERVICE.op('DeleteSpecialDayGroup')
def delete_group(st, req, ctx):
    token = soap.text(req, 'Token')
    groups(st).need(token)
    if any(d[0] == token for s in schedules(st).items.values() for d in s['special_days']):
        raise soap.Fault('ter:ReferenceInUse', 'special-day group %s is used by a schedule' % token)
    groups(st).remove(token)
    return ''


@SERVICE.op('GetScheduleState')
def get_schedule_state(st, req, ctx):
    schedules(st).need(soap.text(req, 'Token'))
    return '<tsc:ScheduleState><tsc:Active>false</tsc:Active></tsc:ScheduleState>'
