#pragma once

#include <QString>

// One serial port for an older devices' scanner to probe, with the line
// speeds of normal and memory mode.
class LegacyPortConfigOptions
{
public:
    LegacyPortConfigOptions() = default;
    LegacyPortConfigOptions(const QString& portName, int normalSpeed, int memorySpeed)
        : m_portName(portName)
        , m_normalSpeed(normalSpeed)
        , m_memorySpeed(memorySpeed)
    { }

    QString portName() const { return m_portName; }
    void setPortName(const QString& value) { m_portName = value; }
    int normalSpeed() const { return m_normalSpeed; }
    void setNormalSpeed(int value) { m_normalSpeed = value; }
    int memorySpeed() const { return m_memorySpeed; }
    void setMemorySpeed(int value) { m_memorySpeed = value; }

private:
    QString m_portName;
    int m_normalSpeed = 0;
    int m_memorySpeed = 0;
};
