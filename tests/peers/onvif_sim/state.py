"""The simulated camera's mutable state, shared by the service modules."""

import threading
import time


class CameraState:
    def __init__(self, host, port, user, password, rtsp_url):
        self.lock = threading.RLock()
        self.host = host
        self.port = port
        self.user = user
        self.password = password
        self.rtsp_url = rtsp_url
        self.replay_url = 'rtsp://127.0.0.1:8554/h264'
        self.hostname = 'vx-sim'
        self.scopes = ['onvif://www.onvif.org/type/video_encoder',
                       'onvif://www.onvif.org/name/VextoraSim',
                       'onvif://www.onvif.org/hardware/SIM-1']
        self.users = [{'name': user, 'password': password, 'level': 'Administrator'}]
        self.profiles = [
            {'token': 'Profile_1', 'name': 'mainStream', 'width': 1920, 'height': 1080, 'encoding': 'H264',
             'fixed': True},
            {'token': 'Profile_2', 'name': 'subStream', 'width': 640, 'height': 360, 'encoding': 'H264',
             'fixed': True},
        ]
        self.presets = {}
        self.ptz_position = [0.0, 0.0, 0.0]
        self.ptz_moving = False
        self.uploads = []
        self.next_token = 3
        # Services the camera offers (registry keys); the others answer as unknown.
        # camera_sim.py sets the registry's default set, adjusted by --with/--without.
        self.offered = {'device', 'media', 'media2', 'ptz', 'imaging', 'analytics', 'events'}
        # Seconds the camera's clock runs ahead of the host's (negative: behind).
        self.clock_offset = 0
        # (operation, token) pairs refused with a fault, set through /sim/control.
        self.refusals = []

    def now(self):
        """The camera's clock, in seconds since the epoch."""
        return time.time() + self.clock_offset

    def base_url(self):
        host = '[%s]' % self.host if ':' in self.host else self.host
        return 'http://%s:%d' % (host, self.port)

    def new_token(self, prefix):
        with self.lock:
            token = '%s_%d' % (prefix, self.next_token)
            self.next_token += 1
            return token

    def profile(self, token):
        for p in self.profiles:
            if p['token'] == token:
                return p
        return None
