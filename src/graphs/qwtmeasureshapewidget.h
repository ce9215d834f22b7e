#pragma once

#include "settings/calibrationdrawingsettings.h"

#include <QRect>
#include <QSizeF>
#include <QWidget>

class QVBoxLayout;
class QwtCalibrationPlot;

// The measuring cross of the screen calibration: laid out at a fixed 4 pixels
// per grid millimetre, so its size in pixels is known. The user measures its
// lines with a ruler; calculateHRes/calculateVRes turn the lengths measured
// into densities.
class QwtMeasureShapeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QwtMeasureShapeWidget(QWidget* parent = nullptr);
    ~QwtMeasureShapeWidget() override;

    // Ignored unless finite and above 0. Report the size, no new layout.
    void setHRes(double hRes);
    void setVRes(double vRes);
    double hRes() const { return m_hRes; }
    double vRes() const { return m_vRes; }

    double calculateHRes(double mm) const { return m_figureWidth / mm; }
    double calculateVRes(double mm) const { return m_figureHeight / mm; }
    void recalculateSize();

    double figureWidth() const { return m_figureWidth; }
    double figureHeight() const { return m_figureHeight; }
    CalibrationDrawingSettings drawingSettings() const { return m_drawSettings; }
    QwtCalibrationPlot* plot() const { return m_plot; }

signals:
    void measuredSizeChanged(const QSizeF& size);

public slots:
    void setDrawingSettings(const CalibrationDrawingSettings& drawSettings);
    void OnCanvasBoundsChanged(const QRect& rect);

private:
    CalibrationDrawingSettings m_drawSettings;
    double m_hRes = 4.0;
    double m_vRes = 4.0;
    double m_figureWidth = 10.0;
    double m_figureHeight = 10.0;
    const double m_layoutHRes = 4.0;
    const double m_layoutVRes = 4.0;
    QVBoxLayout* m_layout = nullptr;
    QwtCalibrationPlot* m_plot = nullptr;
};
