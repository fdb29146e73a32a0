// The windows the application keeps one of (the event centre, the stream usage,
// the local recordings, a replay): asked again, the open one comes to the front;
// otherwise make() builds it, held keeps it, and it shows.
#pragma once

#include <QPointer>
#include <QWidget>

template <class T, class Make>
T* raiseOrCreate(QPointer<T>& held, Make&& make)
{
    if (T* open = held.data()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    T* made = make();
    held = made;
    made->show();
    return made;
}
