#pragma once

#include <qwt_widget_overlay.h>

#include <QPointF>
#include <QPointer>
#include <QRegion>
#include <QStringList>

class MainGraphVM;
class PlotVisualizationSettingsManager;
class QwtRuler;

// Draws the ruler over the plot canvas: A's tick once A is fixed, and B's
// tick, the line from A to B and the label with dt and dV (dR for
// respiration) once the measurement is complete.
class QwtRulerOverlay : public QwtWidgetOverlay
{
    Q_OBJECT
public:
    QwtRulerOverlay(QwtRuler* ruler, PlotVisualizationSettingsManager* manager, QWidget* canvas);

    void setVM(MainGraphVM* pMainVM);

    // The two lines of the label for the ruler's current measurement.
    QStringList labelLines() const;

protected:
    QRegion maskHint() const override;
    void drawOverlay(QPainter* painter) const override;

private:
    // The pixel positions of A and B on the canvas.
    void pixelPoints(QPointF* a, QPointF* b) const;

    QPointer<QwtRuler> m_ruler;
    QPointer<PlotVisualizationSettingsManager> m_manager;
    QPointer<MainGraphVM> m_pMainVM;
};
