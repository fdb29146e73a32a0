// The video wall grid as it is saved: rows, columns and the zones placed on it.
#pragma once

#include <QList>
#include <QString>

// One zone of the grid: an inclusive column range (left, right) and row range
// (top, bottom), with the stream shown there and the device it comes from.
struct LayoutZone {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    QString url;  // stream address
    QString acct; // account
    QString pass; // password
    QString ip;   // device host
    int port = 0;
};

struct Layout {
    int rows = 0;
    int cols = 0;
    QList<LayoutZone> zones;
};
