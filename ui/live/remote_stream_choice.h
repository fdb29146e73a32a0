// Which advertised address of a remote device's channel a tile plays.
#pragma once

#include "app/p2p_live_channels.h"

#include <QList>
#include <QString>

struct RemoteStreamChoice {
    QString uri;      // empty: nothing to play
    bool sub = false; // the choice is the channel's sub address
};

// The channel of source (the first advertised one for an empty source): its sub
// address on a layout of 5 tiles or more when there is one, else main, else sub,
// else the first advertised address.
RemoteStreamChoice chooseRemoteStream(const QList<P2PLiveChannel>& channels, const QString& source, int tileCount);
