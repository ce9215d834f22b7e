#pragma once

#include <QSizeF>
#include <QWidget>

// A check cross drawn straight with a painter at given densities: each line
// is the longest multiple of 50 mm that fits the widget's smaller side less
// 32 pixels (at most 800), each direction on its own.
class CalibratedShapeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CalibratedShapeWidget(QWidget* parent = nullptr);

    double hRes() const { return m_hRes; }
    double vRes() const { return m_vRes; }
    double drawWidth() const { return m_drawWidth; }
    double drawHeight() const { return m_drawHeight; }
    void recalculateSize();

signals:
    void calibratedSizeChanged(const QSizeF& size);

public slots:
    // Ignored unless finite and above 0; else the size is recomputed and
    // reported.
    void setHRes(double hres);
    void setVRes(double vres);
    // Stores the length only: no signal, no repaint.
    void setDrawWidth(double dWidth) { m_drawWidth = dWidth; }
    void setDrawHeight(double dHeight) { m_drawHeight = dHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_hRes = 4.0;
    double m_vRes = 4.0;
    double m_drawWidth = 50.0;
    double m_drawHeight = 50.0;
};
