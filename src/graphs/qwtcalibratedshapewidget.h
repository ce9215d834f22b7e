#pragma once

#include <QRect>
#include <QSizeF>
#include <QWidget>

class QVBoxLayout;
class QwtCalibrationPlot;

// The check cross of the screen calibration: millimetre paper and a cross
// laid out at the densities being calibrated, so that a ruler shows whether
// they are right.
class QwtCalibratedShapeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QwtCalibratedShapeWidget(QWidget* parent = nullptr);
    ~QwtCalibratedShapeWidget() override;

    // Ignored unless finite and above 0; else the figure is laid out anew
    // and its size reported.
    void setHRes(double hRes);
    void setVRes(double vRes);
    double hRes() const { return m_hRes; }
    double vRes() const { return m_vRes; }

    double calculateHRes(double mm) const { return m_figureWidth / mm; }
    double calculateVRes(double mm) const { return m_figureHeight / mm; }
    void recalculateSize();

    double figureWidth() const { return m_figureWidth; }
    double figureHeight() const { return m_figureHeight; }
    QwtCalibrationPlot* plot() const { return m_plot; }

signals:
    void calibratedSizeChanged(const QSizeF& size);

public slots:
    void RecalculatePlot();
    void OnCanvasBoundsChanged(const QRect& rect);

private:
    double m_hRes = 4.0;
    double m_vRes = 4.0;
    double m_figureWidth = 10.0;
    double m_figureHeight = 10.0;
    QVBoxLayout* m_layout = nullptr;
    QwtCalibrationPlot* m_plot = nullptr;
};
