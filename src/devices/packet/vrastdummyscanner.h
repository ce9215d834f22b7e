#pragma once

#include "devices/abstractdevicescanner.h"

class QTimer;

// A placeholder scanner that finds nothing: a scan takes one second.
class VrastDummyScanner : public AbstractDeviceScanner
{
    Q_OBJECT
public:
    static constexpr int DurationMs = 1000;

    explicit VrastDummyScanner(QObject* parent = nullptr);

    // Tests make the second shorter.
    void setDuration(int milliseconds);

public slots:
    void scanDevices() override;
    void stopScan() override;

private slots:
    void onTimer();

private:
    QTimer* m_timer = nullptr;
};
