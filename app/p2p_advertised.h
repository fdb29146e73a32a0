// Streams a remote agent advertises for a device: the stream number of an address,
// recording an advertised address into the merged record, and picking one.
#pragma once

#include "app/p2p_registry_hook.h"

#include <QString>

// Main, sub and first advertised address of a device; all empty means none known.
struct P2PLiveProfiles {
    QString mainUri;
    QString subUri;
    QString firstUri;
};

// Stream number 1..3 read from the path of an "rtsp://p2p://" address
// ("/stream2", "-stream3/..."), 0 when there is none.
int p2pAdvertisedStreamIndex(const QString& address);

// Records an advertised "rtsp://p2p://" address (at most 255 UTF-8 bytes) into the
// empty fields it qualifies for: first, its stream number, main or sub by profile
// name. A filled field is never overwritten.
void rememberP2PAdvertisedStream(p2p_device_info& info, const QString& address, const QString& profileName);

// The address of stream streamNumber (1..3); else the first address when
// fallbackToFirst; else empty.
QString selectP2PAdvertisedStream(const p2p_device_info& info, int streamNumber, bool fallbackToFirst);

// Main (else stream 1), sub (else stream 2; empty when equal to main) and first.
P2PLiveProfiles p2pLiveProfiles(const p2p_device_info& info);

// The agent's merged record of a device by uuid (a leading "urn:uuid:" in any case
// is dropped): a copy of the calling thread's that stays valid until its next
// call; null when no agent lists it.
const p2p_device_info* advertisedP2PDevice(const QString& uuid);
// The same choices from the merged record of uuid; empty when no agent lists it.
QString selectP2PAdvertisedStream(const QString& uuid, int streamNumber, bool fallbackToFirst);
P2PLiveProfiles p2pLiveProfiles(const QString& uuid);
