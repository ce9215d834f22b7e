#pragma once

#include "settings/calibrationdrawingsettings.h"
#include "settings/screenresolutionsettings.h"

#include <QObject>

// The screen resolution (pixels per millimetre across and down) while the
// user calibrates the screen. The dialog passes the user's edits to setHRes
// and setVRes; with linking on, an edit of one axis sets both. The caller
// reads currentSettings() when the dialog is accepted; the calibration flag
// stays as it was given.
//
// Only densities that ScreenResolutionSettings::isUsableDensity() accepts are
// taken: anything else (0, negative, NaN, infinite, or outside 1 to 100 px/mm)
// would reach the global settings and every graph's scale. A measured size
// must be finite and above 0, and the density it gives usable. Anything else
// is ignored without a signal. A given axis that is not usable (a screen never
// calibrated stores 0) starts at kFallbackDensity, the density the dialog
// shows and draws at, so that the settings taken after the dialog always hold
// usable densities. GUI thread only.
class ScreenCalibrationVM : public QObject
{
    Q_OBJECT
public:
    // The density an unusable given axis starts at.
    static constexpr double kFallbackDensity = 4.0;

    ScreenCalibrationVM(const CalibrationDrawingSettings& drawSettings,
        const ScreenResolutionSettings& resolution, QObject* parent = nullptr);

    ScreenResolutionSettings currentSettings() const { return m_resolution; }
    CalibrationDrawingSettings calibrationDrawSettings() const { return m_drawSettings; }
    double hRes() const { return m_resolution.pxPerMMX(); }
    double vRes() const { return m_resolution.pxPerMMY(); }
    bool linked() const { return m_linked; }
    // The last measured size taken, in millimetres (50 at first).
    double measuredWidth() const { return m_measuredWidth; }
    double measuredHeight() const { return m_measuredHeight; }

signals:
    void settingsChanged();

public slots:
    // The figure is drawWidth x hRes pixels wide (drawHeight x vRes high): a
    // measured size in millimetres gives the density pixels / size.
    void setMeasuredWidth(double width);
    void setMeasuredHeight(double height);
    // Stores the flag; no signal.
    void setLinked(bool linked);
    // Nothing when the value equals the edited axis' value already.
    void setHRes(double value);
    void setVRes(double value);

private:
    // The density a measured size gives, or NaN when the size is unusable.
    static double densityOf(double pixels, double size);

    ScreenResolutionSettings m_resolution;
    CalibrationDrawingSettings m_drawSettings;
    bool m_linked = false;
    double m_measuredWidth = 50.0;
    double m_measuredHeight = 50.0;
};
