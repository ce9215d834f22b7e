#pragma once

#include <QRect>
#include <QSizeF>
#include <QWidget>

class QVBoxLayout;
class QwtCalibrationPlot;

// What the two figures of the screen calibration share: a calibration plot
// on white paper filling the widget, the densities (pixels per millimetre)
// being calibrated, and the figure's size in pixels, which a figure lays out
// whenever the canvas changes. The size at the densities, in millimetres, is
// reported after each layout and each density taken.
class QwtShapeWidget : public QWidget
{
    Q_OBJECT
public:
    ~QwtShapeWidget() override;

    // Ignored unless finite and above 0: a density of 0 (a screen never
    // calibrated) would lay the paper out over an infinite extent or report
    // an infinite size. A density taken lays the figure out anew where the
    // figure follows the densities, then reports the size.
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

public slots:
    void OnCanvasBoundsChanged(const QRect& rect);

protected:
    // `followsDensity`: a density taken lays the figure out anew.
    QwtShapeWidget(QWidget* parent, bool followsDensity);

    // Lays the figure out on the plot and sets its size in pixels.
    virtual void layOutFigure() = 0;
    // Announces the size in millimetres.
    virtual void reportSize(const QSizeF& size) = 0;

    void setFigureSize(double width, double height);

private:
    // A finite density above 0 is taken into `density`.
    void takeDensity(double value, double& density);

    const bool m_followsDensity;
    double m_hRes = 4.0;
    double m_vRes = 4.0;
    double m_figureWidth = 10.0;
    double m_figureHeight = 10.0;
    QVBoxLayout* m_layout = nullptr;
    QwtCalibrationPlot* m_plot = nullptr;
};
