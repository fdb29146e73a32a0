#pragma once

// The busy marks of a device record (event poll, goto preset, call program):
// set by the UI thread when a worker starts and cleared by the worker as its
// last step, so both sides read and write them atomically.

#include <pthread.h>

#include <atomic>

inline void setBusyMark(pthread_t& mark, pthread_t value)
{
    std::atomic_ref<pthread_t>(mark).store(value);
}

inline bool hasBusyMark(pthread_t& mark)
{
    return std::atomic_ref<pthread_t>(mark).load() != 0;
}
