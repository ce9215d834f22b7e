/*
 * Paints the ruler's ticks, connecting line and label over the canvas and supplies the region they
 * may occupy. Nothing is cached: each call takes the points from the ruler, converts them to plot
 * millimetres and then to pixels, so the marks follow scrolling and scaling. The mask and the
 * painting share pixelPoints, which keeps them in the same place.
 */
#include "graphs/qwtruleroverlay.h"

#include "graphs/papergeometry.h"
#include "graphs/qwtruler.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "viewmodels/maingraphvm.h"

#include <qwt_plot.h>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

QwtRulerOverlay::QwtRulerOverlay(QwtRuler* ruler, PlotVisualizationSettingsManager* manager,
                                 QWidget* canvas)
    : QwtWidgetOverlay(canvas)
    , m_ruler(ruler)
    , m_manager(manager)
{
    // In this mode maskHint sets the widget's mask, so whatever drawOverlay paints must lie inside
    // that region or it will not be seen.
    setMaskMode(QwtWidgetOverlay::MaskHint);
}

void QwtRulerOverlay::setVM(MainGraphVM* pMainVM)
{
    m_pMainVM = pMainVM;
}

QStringList QwtRulerOverlay::labelLines() const
{
    if (!m_ruler)
        return {};
    // The ruler gives seconds, so 0.04 is shown as 40.00.
    const QString dt = tr("dt = %1 мсек").arg(m_ruler->dt() * 1000.0, 5, 'f', 2);
    QString dv;
    // A difference of 0.25 on the Resp lead is shown as 250.00, on another lead as 0.25.
    if (m_ruler->currentLead() == ECGChannelNames::Resp) {
        dv = tr("%1 = %2 %3")
                 .arg(tr("dR"))
                 .arg(m_ruler->dV() * 1000.0, 5, 'f', 2)
                 .arg(tr("мОм"));
    } else {
        dv = tr("%1 = %2 %3").arg(tr("dV")).arg(m_ruler->dV(), 5, 'f', 2).arg(tr("мВ"));
    }
    return { dt, dv };
}

void QwtRulerOverlay::pixelPoints(QPointF* a, QPointF* b) const
{
    // The ruler must not be null here; both callers check it first.
    const QPointF plotA = m_ruler->toPlotPoint(m_ruler->pointA());
    const QPointF plotB = m_ruler->toPlotPoint(m_ruler->pointB());
    const QwtPlot* plot = m_ruler->plot();
    if (!plot) {
        *a = *b = QPointF();
        return;
    }
    *a = QPointF(plot->transform(m_ruler->xAxis(), plotA.x()),
                 plot->transform(m_ruler->yAxis(), plotA.y()));
    *b = QPointF(plot->transform(m_ruler->xAxis(), plotB.x()),
                 plot->transform(m_ruler->yAxis(), plotB.y()));
}

QRegion QwtRulerOverlay::maskHint() const
{
    if (!m_ruler)
        return QRegion();
    QPointF a;
    QPointF b;
    pixelPoints(&a, &b);
    // The casts drop the fraction, so the mask is built from whole pixels while the painting keeps
    // the exact positions.
    return papergeometry::rulerMask(QPoint(static_cast<int>(a.x()), static_cast<int>(a.y())),
                                    QPoint(static_cast<int>(b.x()), static_cast<int>(b.y())));
}

void QwtRulerOverlay::drawOverlay(QPainter* painter) const
{
    if (!m_ruler || !m_ruler->isEnabled())
        return;
    const QPen tickPen(QBrush(QColor(128, 0, 0)), 1, Qt::DashLine);
    const QPen linePen(QBrush(QColor(0, 0, 128)), 1, Qt::DashLine);
    const QPen framePen(QBrush(Qt::black), 0.5, Qt::SolidLine);
    const QBrush labelFill(QColor(255, 255, 192));

    const QPointF plotA = m_ruler->toPlotPoint(m_ruler->pointA());
    const QPointF plotB = m_ruler->toPlotPoint(m_ruler->pointB());
    // Passed on before the state is checked, so the view model gets the points of an idle ruler as
    // well.
    if (m_pMainVM) {
        m_pMainVM->setDrawAX(plotA.x());
        m_pMainVM->setDrawAY(plotA.y());
        m_pMainVM->setDrawBX(plotB.x());
        m_pMainVM->setDrawBY(plotB.y());
    }
    QPointF a;
    QPointF b;
    pixelPoints(&a, &b);
    const double half = papergeometry::kRulerTickLength / 2.0;

    painter->setPen(tickPen);
    // While idle, A still follows the pointer and has no tick; the first click makes it appear.
    if (m_ruler->currentState() != QwtRuler::Idle)
        painter->drawLine(QPointF(a.x(), a.y() - half), QPointF(a.x(), a.y() + half));
    // B, the line and the label wait for the second click.
    if (!m_ruler->isComplete())
        return;
    painter->drawLine(QPointF(b.x(), b.y() - half), QPointF(b.x(), b.y() + half));
    painter->setPen(linePen);
    painter->drawLine(a, b);

    const QRectF label = papergeometry::rulerLabelRect(a, b);
    painter->setBrush(labelFill);
    painter->fillRect(label, labelFill);
    painter->setPen(framePen);
    painter->drawRect(label);

    const QStringList lines = labelLines();
    const QFontMetrics metrics = painter->fontMetrics();
    const int left = static_cast<int>(label.x()) + 4;
    const int top = static_cast<int>(label.y()) + 4;
    const QRect first = metrics.boundingRect(lines.at(0));
    const QRect second = metrics.boundingRect(lines.at(1));
    painter->setPen(framePen.color());
    // The 16 extra pixels keep a text slightly wider than its bounding box from being cut off.
    painter->drawText(QRect(left, top, first.width() + 16, first.height()), Qt::AlignLeft,
                      lines.at(0));
    painter->drawText(QRect(left, top + first.height() + 1, second.width() + 16, second.height()),
                      Qt::AlignLeft, lines.at(1));
}
