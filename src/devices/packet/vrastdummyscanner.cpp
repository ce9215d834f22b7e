/*
 * Stands in for a scan with a single-shot timer: scanDevices starts it, and its timeout or
 * stopScan reports scanningFinished. It never emits deviceFound.
 */
#include "devices/packet/vrastdummyscanner.h"

#include "devices/devicelog.h"

#include <QDebug>
#include <QTimer>

VrastDummyScanner::VrastDummyScanner(QObject* parent)
    : AbstractDeviceScanner(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(DurationMs);
    connect(m_timer, &QTimer::timeout, this, &VrastDummyScanner::onTimer);
}

void VrastDummyScanner::setDuration(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

void VrastDummyScanner::scanDevices()
{
    qDebug().noquote().nospace() << "dummy scanner started in thread " << currentThreadIdText();
    emit scanningStarted();
    m_timer->start();
}

void VrastDummyScanner::onTimer()
{
    qDebug().noquote().nospace() << "dummy scanner finished in thread " << currentThreadIdText();
    emit scanningFinished();
}

// Ends with scanningFinished, the signal on which the searcher moves on, and emits it even if the
// timer was not running.
void VrastDummyScanner::stopScan()
{
    m_timer->stop();
    emit scanningFinished();
    qDebug().noquote().nospace() << "dummy scanner finished in thread " << currentThreadIdText();
}
