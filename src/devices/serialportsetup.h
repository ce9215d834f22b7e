#pragma once

#include <QString>
#include <QtGlobal>

class QObject;
class QSerialPort;

// A serial port (not opened yet) for `portName` set up as every device here
// talks: `baudRate` both ways, 8 data bits, no parity, one stop bit, no flow
// control.
QSerialPort* newSerialPort8N1(const QString& portName, qint32 baudRate, QObject* parent);
