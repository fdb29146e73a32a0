// Remote device synchronisation. Not built yet: no agent is loaded or started,
// so there is nothing to stop, and no remote read starts (the set of rows whose
// read runs stays empty outside tests).
#include "ui/main/onvifclient.h"

#include <QList>

struct OnvifClientRemote {
    // Device rows whose remote read runs.
    QList<QPersistentModelIndex> readsInFlight;
};

void OnvifClientRemoteDeleter::operator()(OnvifClientRemote* state) const
{
    delete state;
}

void OnvifClient::loadP2PClientsFromDisk()
{
    remote_.reset(new OnvifClientRemote);
    logNotAvailableOnce("loadP2PClientsFromDisk");
}

void OnvifClient::requestP2PSync(int)
{
    logNotAvailableOnce("requestP2PSync");
}

void OnvifClient::stopRemoteAccess() {}

void OnvifClient::readRemoteOnvif(const QPersistentModelIndex&, bool)
{
    logNotAvailableOnce("readRemoteOnvif");
}

bool OnvifClient::remoteReadInFlight(const QModelIndex& row) const
{
    if (!remote_ || !row.isValid())
        return false;
    const QModelIndex wanted = row.siblingAtColumn(0);
    for (const QPersistentModelIndex& running : remote_->readsInFlight)
        if (running.isValid() && QModelIndex(running) == wanted)
            return true;
    return false;
}

void OnvifClient::setRemoteReadInFlight(const QPersistentModelIndex& row, bool inFlight)
{
    if (!remote_)
        return;
    const QPersistentModelIndex key(row.sibling(row.row(), 0));
    remote_->readsInFlight.removeAll(key);
    if (inFlight && key.isValid())
        remote_->readsInFlight.append(key);
}
