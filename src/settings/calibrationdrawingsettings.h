#pragma once

// The figure settings of the screen calibration: the size of the figure to
// draw and the resolution in pixels per millimetre to start from.
class CalibrationDrawingSettings
{
public:
    CalibrationDrawingSettings() = default;
    CalibrationDrawingSettings(int drawWidth, int drawHeight, int hRes, int vRes);
    CalibrationDrawingSettings(const CalibrationDrawingSettings& other) = default;
    CalibrationDrawingSettings& operator=(const CalibrationDrawingSettings& other) = default;

    int drawWidth() const { return m_drawWidth; }
    int drawHeight() const { return m_drawHeight; }
    int hRes() const { return m_hRes; }
    int vRes() const { return m_vRes; }

    void setDrawWidth(int drawWidth) { m_drawWidth = drawWidth; }
    void setDrawHeight(int drawHeight) { m_drawHeight = drawHeight; }
    void setHRes(int hRes) { m_hRes = hRes; }
    void setVRes(int vRes) { m_vRes = vRes; }

private:
    int m_drawWidth = 50;
    int m_drawHeight = 50;
    int m_hRes = 4;
    int m_vRes = 4;
};
