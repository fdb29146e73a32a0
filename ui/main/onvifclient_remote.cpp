// Remote device synchronisation. Not built yet: no agent is loaded or started,
// so there is nothing to stop.
#include "ui/main/onvifclient.h"

struct OnvifClientRemote {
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
