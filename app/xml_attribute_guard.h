// The guard the files the operator imports (device list, layout) pass before
// Qt's XML reader sees them: that reader compares each attribute of an element
// with every one before it, so one element crowded with attributes costs time in
// the square of their count. The guard counts them in one pass over the bytes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

struct XmlAttributeScan {
    bool fits = true; // no start tag has more than the limit
    qint64 line = 0;  // the line of the first tag over the limit
    qint64 steps = 0; // bytes visited, each once: the work the pass did
};

// Finds the first start tag with more than limit attributes. Comments, processing
// instructions and CDATA are passed over; at a document type declaration the
// scan stops (the reader refuses it).
XmlAttributeScan scanXmlAttributeCounts(const QByteArray& document, int limit);
