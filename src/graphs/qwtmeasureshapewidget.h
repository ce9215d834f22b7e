#pragma once

#include "graphs/qwtshapewidget.h"
#include "settings/calibrationdrawingsettings.h"

// The measuring cross of the screen calibration: laid out at a fixed 4 pixels
// per grid millimetre, so its size in pixels is known. The user measures its
// lines with a ruler; calculateHRes/calculateVRes turn the lengths measured
// into densities, and a density taken only reports the size anew.
class QwtMeasureShapeWidget : public QwtShapeWidget
{
    Q_OBJECT
public:
    explicit QwtMeasureShapeWidget(QWidget* parent = nullptr);
    ~QwtMeasureShapeWidget() override;

    CalibrationDrawingSettings drawingSettings() const { return m_drawSettings; }

signals:
    void measuredSizeChanged(const QSizeF& size);

public slots:
    void setDrawingSettings(const CalibrationDrawingSettings& drawSettings);

protected:
    void layOutFigure() override;
    void reportSize(const QSizeF& size) override;

private:
    CalibrationDrawingSettings m_drawSettings;
    const double m_layoutHRes = 4.0;
    const double m_layoutVRes = 4.0;
};
