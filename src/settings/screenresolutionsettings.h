#pragma once

#include <QMetaType>

// The screen's pixels per millimetre, used to draw on true millimetre paper,
// and whether they come from a calibration.
class ScreenResolutionSettings
{
public:
    ScreenResolutionSettings() = default;
    ScreenResolutionSettings(double pxPerMMX, double pxPerMMY, bool calibrationComplete);

    double pxPerMMX() const { return m_pxPerMMX; }
    // Does not touch the calibration flag.
    void setPxPerMMX(double pxPerMMX) { m_pxPerMMX = pxPerMMX; }
    double pxPerMMY() const { return m_pxPerMMY; }
    // Does not touch the calibration flag.
    void setPxPerMMY(double pxPerMMY) { m_pxPerMMY = pxPerMMY; }

    bool calibrationComplete() const { return m_calibrationComplete; }

    // Lowest and highest pixels per millimetre a screen can plausibly have.
    // Anything outside (zero, negative, NaN, infinite) would break every
    // graph's scale, and a very small one would ask the grid for millions of
    // lines.
    static constexpr double kMinUsableDensity = 1.0;
    static constexpr double kMaxUsableDensity = 100.0;
    // True for a finite density from 1 to 100 px/mm, both ends included.
    static bool isUsableDensity(double pxPerMM);
    // Marks the resolution as calibrated. Only assigning a whole value clears it.
    void completeCalibration() { m_calibrationComplete = true; }

private:
    double m_pxPerMMX = 4.0;
    double m_pxPerMMY = 4.0;
    bool m_calibrationComplete = false;
};

Q_DECLARE_METATYPE(ScreenResolutionSettings)
