/*
 * Turns a measured size of the drawn figure into a density and hands it to the setters that also
 * take a density directly, where linking and the change signal are handled. Densities are tested
 * on each way in, so after construction m_resolution holds usable ones on both axes.
 */
#include "viewmodels/screencalibrationvm.h"

#include <cmath>
#include <limits>

ScreenCalibrationVM::ScreenCalibrationVM(const CalibrationDrawingSettings& drawSettings,
    const ScreenResolutionSettings& resolution, QObject* parent)
    : QObject(parent)
    , m_resolution(resolution)
    , m_drawSettings(drawSettings)
{
    if (!ScreenResolutionSettings::isUsableDensity(m_resolution.pxPerMMX()))
        m_resolution.setPxPerMMX(kFallbackDensity);
    if (!ScreenResolutionSettings::isUsableDensity(m_resolution.pxPerMMY()))
        m_resolution.setPxPerMMY(kFallbackDensity);
}

double ScreenCalibrationVM::densityOf(double pixels, double size)
{
    // NaN marks a bad size without a second return value; the callers' density test then refuses
    // it.
    if (!std::isfinite(size) || size <= 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return pixels / size;
}

void ScreenCalibrationVM::setMeasuredWidth(double width)
{
    // With hRes() 4 and drawWidth() 50 the figure is 200 pixels wide; measured as 40 mm, it gives
    // 200 / 40 = 5 px/mm. The pixels come from m_drawSettings, not from the edited m_resolution,
    // so repeated measurements do not build on each other.
    const double density
        = densityOf(static_cast<double>(m_drawSettings.hRes()) * m_drawSettings.drawWidth(), width);
    if (!ScreenResolutionSettings::isUsableDensity(density))
        return;
    // Stored before setHRes(), so a slot of settingsChanged() already reads the new width.
    m_measuredWidth = width;
    setHRes(density);
}

void ScreenCalibrationVM::setMeasuredHeight(double height)
{
    const double density = densityOf(
        static_cast<double>(m_drawSettings.vRes()) * m_drawSettings.drawHeight(), height);
    if (!ScreenResolutionSettings::isUsableDensity(density))
        return;
    m_measuredHeight = height;
    setVRes(density);
}

void ScreenCalibrationVM::setLinked(bool linked)
{
    m_linked = linked;
}

void ScreenCalibrationVM::setHRes(double value)
{
    if (!ScreenResolutionSettings::isUsableDensity(value) || value == m_resolution.pxPerMMX())
        return;
    m_resolution.setPxPerMMX(value);
    if (m_linked)
        m_resolution.setPxPerMMY(value);
    emit settingsChanged();
}

void ScreenCalibrationVM::setVRes(double value)
{
    if (!ScreenResolutionSettings::isUsableDensity(value) || value == m_resolution.pxPerMMY())
        return;
    m_resolution.setPxPerMMY(value);
    if (m_linked)
        m_resolution.setPxPerMMX(value);
    emit settingsChanged();
}
