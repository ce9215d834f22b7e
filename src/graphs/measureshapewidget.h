#pragma once

#include "settings/calibrationdrawingsettings.h"

#include <QSizeF>
#include <QWidget>

// A measuring cross drawn straight with a painter, without paper: its two
// lines are `size` pixels long, the widget's smaller side less 32 pixels (at
// most 800), made even.
class MeasureShapeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MeasureShapeWidget(QWidget* parent = nullptr);

    // Ignored unless finite and above 0; else the size is reported again.
    void setHRes(double hRes);
    void setVRes(double vRes);
    double hRes() const { return m_hRes; }
    double vRes() const { return m_vRes; }
    double size() const { return m_size; }

    double calculateHRes(double mm) const { return m_size / mm; }
    double calculateVRes(double mm) const { return m_size / mm; }
    void recalculateSize();

signals:
    void measuredSizeChanged(const QSizeF& size);

public slots:
    void setDrawingSettings(const CalibrationDrawingSettings& drawSettings);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CalibrationDrawingSettings m_drawSettings;
    double m_hRes = 4.0;
    double m_vRes = 4.0;
    double m_size = 10.0;
};
