/*
 * Takes the first channel that matches, then tries its addresses from preferred to fallback, so an
 * empty uri means that no channel matched or that even firstUri was empty.
 */
#include "ui/live/remote_stream_choice.h"

RemoteStreamChoice chooseRemoteStream(const QList<P2PLiveChannel>& channels, const QString& source, int tileCount)
{
    const P2PLiveChannel* channel = nullptr;
    for (const P2PLiveChannel& c : channels) {
        if (source.isEmpty() || c.sourceToken == source) {
            channel = &c;
            break;
        }
    }
    if (channel == nullptr)
        return {};
    RemoteStreamChoice choice;
    if (tileCount >= 5 && !channel->subUri.isEmpty())
        choice.uri = channel->subUri;
    else if (!channel->mainUri.isEmpty())
        choice.uri = channel->mainUri;
    else if (!channel->subUri.isEmpty())
        choice.uri = channel->subUri;
    else
        choice.uri = channel->firstUri;
    // Compared by value, so a main address equal to the sub one also counts as sub.
    choice.sub = !choice.uri.isEmpty() && choice.uri == channel->subUri;
    return choice;
}
