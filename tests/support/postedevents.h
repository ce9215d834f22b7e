#pragma once

#include <QCoreApplication>
#include <QEvent>

// Delivers the events posted to the objects of the calling thread, and the
// deferred deletions among them, for `rounds` rounds: an event posted while
// one round delivers waits for the next, so a chain of queued calls, queued
// signals and deleteLater() between objects of one thread takes effect at
// once, without waiting for time to pass. Timers do not fire.
inline void deliverPostedEvents(int rounds = 16)
{
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
