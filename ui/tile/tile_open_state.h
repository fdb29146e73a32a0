// TileOpenState: a tile's open and display flags: what kind of tile it is, where
// the open of its stream stands, and the requests that wait for a later moment.
#pragma once

struct TileOpenState {
    // what kind of tile
    bool inspectionPreview = false; // a preview in a dialog: it never records locally
    bool infoBadgesOnHover = false; // the information badges show while the pointer is inside
    bool denseWall = false;         // on a wall of many tiles: a new direct stream starts muted

    // the open
    bool directLive = false;   // a direct LAN live stream (neither a replay nor remote)
    bool deferredOpen = false; // the last player still closes on a pool thread
    bool deferredOpenRequested = false; // an open waits for that player to go
    bool suspended = false;    // hidden on the wall: its local stream stays closed until shown
    bool streamKindChosen = false; // main or sub was picked for the channel shown

    // requests for later
    bool refreshPending = false; // refresh the stream once its recording stops
    bool reopenOnPlay = false;   // the paused session ended or must be refreshed: Play opens anew
    bool lanReconnectPending = false; // announce lanStreamReconnected when the stream plays again
    bool manualLoginRequest = false;  // the operator asked to log in again on an authentication failure

    // A direct live stream on a wall tile (not a preview): it records locally,
    // follows motion and asks for the camera's login.
    bool liveOnWall() const { return directLive && !inspectionPreview; }
};
