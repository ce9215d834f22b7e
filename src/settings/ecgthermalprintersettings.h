#pragma once

#include <QMetaType>

// The chart scales of the registration view: paper speed (mm/s), sensitivity
// (mm/mV), scale of the respiration trace and the vertical distance between
// neighbouring lead traces (graph millimetres).
class ECGThermalPrinterSettings
{
public:
    ECGThermalPrinterSettings() = default;
    ECGThermalPrinterSettings(double speed, double sensitivity, double respCoeff, double plotDistance);

    double speed() const { return m_speed; }
    void setSpeed(double speed) { m_speed = speed; }
    double sensitivity() const { return m_sensitivity; }
    void setSensitivity(double sensitivity) { m_sensitivity = sensitivity; }
    double respCoeff() const { return m_respCoeff; }
    void setRespCoeff(double respCoeff) { m_respCoeff = respCoeff; }
    double plotDistance() const { return m_plotDistance; }
    void setPlotDistance(double plotDistance) { m_plotDistance = plotDistance; }

private:
    double m_speed = 12.5;
    double m_sensitivity = 10.0;
    double m_respCoeff = 100.0;
    double m_plotDistance = 15.0;
};

Q_DECLARE_METATYPE(ECGThermalPrinterSettings)
