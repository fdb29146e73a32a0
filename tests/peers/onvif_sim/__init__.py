"""ONVIF camera simulator for the client's tests (Python standard library only).

server.py runs the HTTP side (authentication, fault modes, request log,
snapshot and upload endpoints); each service lives in its own module that
defines SERVICE = registry.Service(...) and registers its operations with
@SERVICE.op('Name'). Modules are found by name: adding a service is adding a
module here.
"""
