#pragma once

#include "graphs/qwtshapewidget.h"

// The check cross of the screen calibration: millimetre paper and a cross
// laid out at the densities being calibrated, so that a ruler shows whether
// they are right.
class QwtCalibratedShapeWidget : public QwtShapeWidget
{
    Q_OBJECT
public:
    explicit QwtCalibratedShapeWidget(QWidget* parent = nullptr);
    ~QwtCalibratedShapeWidget() override;

signals:
    void calibratedSizeChanged(const QSizeF& size);

public slots:
    void RecalculatePlot();

protected:
    void layOutFigure() override;
    void reportSize(const QSizeF& size) override;
};
