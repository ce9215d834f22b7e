/*
 * Creates a serial port object with fixed line settings; it belongs to `parent`, or to the caller
 * when that is null.
 */
#include "devices/serialportsetup.h"

#include <QSerialPort>

QSerialPort* newSerialPort8N1(const QString& portName, qint32 baudRate, QObject* parent)
{
    auto* port = new QSerialPort(portName, parent);
    port->setBaudRate(baudRate, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    return port;
}
