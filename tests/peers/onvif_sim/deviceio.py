"""Device IO service (ver10 deviceIO WSDL): the relay outputs the device
service also lists (device_relays.py), two digital inputs and one serial port
that answers String commands. Offered with --with deviceio."""

from . import device_relays, registry, soap
from .soap import x

SERVICE = registry.Service('deviceio', soap.NS['tmd'], 'tmd', '/onvif/deviceio_service', 'DeviceIO', default=False)
SERVICE.capabilities = lambda st: ('<tt:VideoSources>1</tt:VideoSources><tt:VideoOutputs>0</tt:VideoOutputs>'
                                   '<tt:AudioSources>1</tt:AudioSources><tt:AudioOutputs>0</tt:AudioOutputs>'
                                   '<tt:RelayOutputs>%d</tt:RelayOutputs>' % len(device_relays.relays(st)))

# The description's SOAPActions spell the path in lower case ("deviceio"), its
# namespace "deviceIO".
ACTIONS = 'http://www.onvif.org/ver10/deviceio/wsdl/'


def op(name):
    return SERVICE.op(name, ACTIONS + name)


PARITIES = ('None', 'Even', 'Odd', 'Mark', 'Space', 'Extended')
PORT_TYPES = ('RS232', 'RS422HalfDuplex', 'RS422FullDuplex', 'RS485HalfDuplex', 'RS485FullDuplex', 'Generic')


def _io(st):
    with st.lock:
        if not hasattr(st, 'digital_inputs'):
            st.digital_inputs = [{'token': 'DigitalInput_1', 'idle': 'closed'},
                                 {'token': 'DigitalInput_2', 'idle': 'open'}]
            st.serial_port = {'token': 'SerialPort_1', 'type': 'RS485HalfDuplex', 'baud': 9600, 'parity': 'None',
                              'length': 8, 'stop': '1.0'}
        return st


def _port(st, token):
    port = _io(st).serial_port
    if token != port['token']:
        raise soap.Fault('ter:InvalidArgVal/ter:InvalidSerialPort', 'no serial port %s' % token)
    return port


@op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<tmd:Capabilities VideoSources="1" AudioSources="1" RelayOutputs="%d" SerialPorts="1"'
            ' DigitalInputs="2" DigitalInputOptions="true"/>' % len(device_relays.relays(st)))


@op('GetRelayOutputs')
def get_relay_outputs(st, req, ctx):
    return ''.join('<tmd:RelayOutputs token="%s"><tt:Properties><tt:Mode>%s</tt:Mode><tt:DelayTime>%s'
                   '</tt:DelayTime><tt:IdleState>%s</tt:IdleState></tt:Properties></tmd:RelayOutputs>'
                   % (x(r['token']), r['mode'], r['delay'], r['idle']) for r in device_relays.relays(st))


@op('GetRelayOutputOptions')
def get_relay_output_options(st, req, ctx):
    token = soap.text(req, 'RelayOutputToken')
    relays = [device_relays.find(st, token)] if token else device_relays.relays(st)
    return ''.join('<tmd:RelayOutputOptions token="%s"><tmd:Mode>Monostable</tmd:Mode><tmd:Mode>Bistable</tmd:Mode>'
                   '<tmd:DelayTimes>1 120</tmd:DelayTimes><tmd:Discrete>false</tmd:Discrete></tmd:RelayOutputOptions>'
                   % x(r['token']) for r in relays)


@op('SetRelayOutputSettings')
def set_relay_output_settings(st, req, ctx):
    out = soap.child(req, 'RelayOutput')
    if out is None:
        raise soap.Fault('ter:InvalidArgVal', 'no RelayOutput')
    device_relays.update(st, out.get('token', ''), soap.child(out, 'Properties'))
    return ''


@op('SetRelayOutputState')
def set_relay_output_state(st, req, ctx):
    device_relays.set_state(st, soap.text(req, 'RelayOutputToken'), soap.text(req, 'LogicalState'))
    return ''


@op('GetDigitalInputs')
def get_digital_inputs(st, req, ctx):
    return ''.join('<tmd:DigitalInputs token="%s" IdleState="%s"/>' % (x(d['token']), d['idle'])
                   for d in _io(st).digital_inputs)


@op('GetDigitalInputConfigurationOptions')
def get_digital_input_configuration_options(st, req, ctx):
    return '<tmd:DigitalInputOptions><tmd:IdleState>closed</tmd:IdleState><tmd:IdleState>open</tmd:IdleState>' \
           '</tmd:DigitalInputOptions>'


@op('SetDigitalInputConfigurations')
def set_digital_input_configurations(st, req, ctx):
    inputs = {d['token']: d for d in _io(st).digital_inputs}
    changes = []
    for e in req:
        token, idle = e.get('token', ''), e.get('IdleState')
        if token not in inputs:
            raise soap.Fault('ter:InvalidArgVal/ter:InvalidDigitalInputToken', 'no digital input %s' % token)
        if idle is not None and idle not in ('open', 'closed'):
            raise soap.Fault('ter:InvalidArgVal', 'idle state %s' % idle)
        changes.append((token, idle))
    for token, idle in changes:
        if idle is not None:
            inputs[token]['idle'] = idle
    return ''


@op('GetSerialPorts')
def get_serial_ports(st, req, ctx):
    return '<tmd:SerialPort token="%s"/>' % x(_io(st).serial_port['token'])


@op('GetSerialPortConfiguration')
def get_serial_port_configuration(st, req, ctx):
    p = _port(st, soap.text(req, 'SerialPortToken'))
    return ('<tmd:SerialPortConfiguration token="%s" type="%s"><tmd:BaudRate>%d</tmd:BaudRate><tmd:ParityBit>%s'
            '</tmd:ParityBit><tmd:CharacterLength>%d</tmd:CharacterLength><tmd:StopBit>%s</tmd:StopBit>'
            '</tmd:SerialPortConfiguration>' % (x(p['token']), p['type'], p['baud'], p['parity'], p['length'], p['stop']))


@op('SetSerialPortConfiguration')
def set_serial_port_configuration(st, req, ctx):
    cfg = soap.child(req, 'SerialPortConfiguration')
    if cfg is None:
        raise soap.Fault('ter:InvalidArgVal', 'no SerialPortConfiguration element')
    p = _port(st, cfg.get('token', ''))
    parity, kind = soap.text(cfg, 'ParityBit'), cfg.get('type', '')
    try:
        baud, length, stop = int(soap.text(cfg, 'BaudRate')), int(soap.text(cfg, 'CharacterLength')), \
            float(soap.text(cfg, 'StopBit'))
    except ValueError:
        raise soap.Fault('ter:InvalidArgVal', 'unreadable serial port settings')
    if parity not in PARITIES or kind not in PORT_TYPES or stop not in (1.0, 1.5, 2.0):
        raise soap.Fault('ter:InvalidArgVal', 'bad serial port settings')
    p.update(baud=baud, parity=parity, length=length, stop=soap.text(cfg, 'StopBit'), type=kind)
    return ''


@op('GetSerialPortConfigurationOptions')
def get_serial_port_configuration_options(st, req, ctx):
    p = _port(st, soap.text(req, 'SerialPortToken'))
    return ('<tmd:SerialPortOptions token="%s"><tmd:BaudRateList><tt:Items>9600</tt:Items><tt:Items>19200'
            '</tt:Items><tt:Items>115200</tt:Items></tmd:BaudRateList><tmd:ParityBitList><tmd:Items>None</tmd:Items>'
            '<tmd:Items>Even</tmd:Items><tmd:Items>Odd</tmd:Items></tmd:ParityBitList><tmd:CharacterLengthList>'
            '<tt:Items>7</tt:Items><tt:Items>8</tt:Items></tmd:CharacterLengthList><tmd:StopBitList><tt:Items>1'
            '</tt:Items><tt:Items>1.5</tt:Items><tt:Items>2</tt:Items></tmd:StopBitList></tmd:SerialPortOptions>'
            % x(p['token']))


@op('SendReceiveSerialCommand')
def send_receive_serial_command(st, req, ctx):
    _port(st, soap.text(req, 'Token'))
    text = soap.text(req, 'SerialData', 'String')
    if soap.child(req, 'SerialData') is None:
        return ''
    if soap.child(soap.child(req, 'SerialData'), 'String') is None:
        raise soap.Fault('ter:InvalidArgVal/ter:DataLengthOver', 'the port answers String commands only')
    return '<tmd:SerialData><tmd:String>OK %s</tmd:String></tmd:SerialData>' % x(text)
