#!/usr/bin/python3
"""Loopback TCP relay that keeps what clients send.

  wire_recorder.py LISTEN_PORT TARGET_PORT FOLDER

Accepts on 127.0.0.1:LISTEN_PORT, relays each connection to 127.0.0.1:TARGET_PORT
and writes the client's bytes to FOLDER/<LISTEN_PORT>-<n>, one file a connection.
Runs until killed.
"""

import os
import socket
import sys
import threading


def relay(src, dst, sink):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            if sink:
                sink.write(data)
                sink.flush()
            dst.sendall(data)
    except OSError:
        pass
    finally:
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def main():
    listen_port, target_port, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(('127.0.0.1', listen_port))
    server.listen(64)
    count = 0
    while True:
        client, _ = server.accept()
        count += 1
        upstream = socket.create_connection(('127.0.0.1', target_port))
        sink = open(os.path.join(folder, '%d-%03d' % (listen_port, count)), 'wb')
        threading.Thread(target=relay, args=(client, upstream, sink), daemon=True).start()
        threading.Thread(target=relay, args=(upstream, client, None), daemon=True).start()


if __name__ == '__main__':
    main()
