/*
 * Turns mouse events on the canvas into two points on one lead's curve. Moves preview the points
 * and clicks advance the state, and both handlers end in changed() so that listeners can redraw.
 * The points are stored in seconds and value units and converted through the lead's current row
 * and the current speed on request, so they stay on the same samples when the row is moved or the
 * speed changes.
 */
#include "graphs/qwtruler.h"

#include "graphs/papergeometry.h"
#include "graphs/qwtleadcurve.h"
#include "session/plotvisualizationsettingsmanager.h"
#include "viewmodels/maingraphvm.h"

#include <qwt_plot.h>

#include <QDebug>
#include <QMouseEvent>

#include <cmath>

QwtRuler::QwtRuler(PlotVisualizationSettingsManager* manager, QwtPlot* plot)
    : QwtCanvasTool(plot)
    , m_manager(manager)
{
}

double QwtRuler::dt() const
{
    return std::fabs(m_pointA.x() - m_pointB.x());
}

double QwtRuler::dV() const
{
    return std::fabs(m_pointA.y() - m_pointB.y());
}

bool QwtRuler::leadRow(LeadPlotSettings* row) const
{
    // On false the caller's row is left untouched, and both conversions then return (0, 0).
    if (!m_manager || m_lead == ECGChannelNames::None)
        return false;
    bool found = false;
    // The row the lead's curve was drawn from: with a lead listed twice, the
    // later row's points are the ones on the curve.
    for (const LeadPlotSettings& candidate : m_manager->currentPlotSettings(true)) {
        if (candidate.lsChannel() == m_lead) {
            *row = candidate;
            found = true;
        }
    }
    return found;
}

QPointF QwtRuler::toValuePoint(const QPointF& plotPoint) const
{
    LeadPlotSettings row;
    if (!leadRow(&row))
        return QPointF(0.0, 0.0);
    const double speed = papergeometry::usableSpeed(m_manager->plotSpeed());
    // At a speed of 25, a plot x of 50 mm becomes 2 seconds.
    return QPointF(plotPoint.x() / speed, papergeometry::rowValue(plotPoint.y(), row));
}

QPointF QwtRuler::toPlotPoint(const QPointF& valuePoint) const
{
    LeadPlotSettings row;
    if (!leadRow(&row))
        return QPointF(0.0, 0.0);
    const double speed = papergeometry::usableSpeed(m_manager->plotSpeed());
    // The inverse of toValuePoint: with the row at 80 and a unit of 10, a value of 0.5 lies at 85
    // mm.
    return QPointF(valuePoint.x() * speed, row.yOffset() + row.unitSize() * valuePoint.y());
}

QwtLeadCurve* QwtRuler::leadCurve() const
{
    return QwtLeadCurve::ofLead(plot(), m_lead);
}

void QwtRuler::reset()
{
    m_lead = ECGChannelNames::None;
    m_pointA = QPointF(0.0, 0.0);
    m_pointB = QPointF(0.0, 0.0);
    m_state = Idle;
}

void QwtRuler::toolDisabled()
{
    reset();
}

void QwtRuler::setVM(MainGraphVM* pMainVM)
{
    m_pMainVM = pMainVM;
}

void QwtRuler::onMouseMove(QMouseEvent* event)
{
    // A completed measurement stays fixed under further moves until a click starts a new one.
    if (!plot() || m_state == Complete)
        return;
    const QPointF point = plotPointAt(event->localPos().toPoint());
    if (m_state == Idle) {
        int adjacent = -1;
        if (QwtLeadCurve* curve = QwtLeadCurve::nearest(plot(), point, nullptr, &adjacent)) {
            // Set before toValuePoint is called, because the conversion looks up the row of
            // m_lead.
            m_lead = curve->lead();
            if (adjacent < 0) {
                qDebug().noquote() << "point A not found\n";
            } else {
                const QPointF s = curve->sample(static_cast<size_t>(adjacent));
                m_pointA = toValuePoint(s);
                // B starts on A, so dt and dV read 0 until B is moved.
                m_pointB = m_pointA;
                if (m_pMainVM) {
                    // The view model receives the sample in plot millimetres, unlike m_pointA,
                    // which holds seconds and value.
                    m_pMainVM->setRulerAX(s.x());
                    m_pMainVM->setRulerAY(s.y());
                    m_pMainVM->setRulerBX(s.x());
                    m_pMainVM->setRulerBY(s.y());
                    m_pMainVM->setRulerChannel(m_lead);
                }
            }
        }
    } else if (QwtLeadCurve* curve = leadCurve()) {
        // Only the pointer's x decides the sample, so B stays on A's lead even when the pointer is
        // over another curve.
        const int adjacent = qwtcompat::adjacentPoint(curve, point.x());
        if (adjacent < 0) {
            qDebug().noquote() << "point B not found\n";
        } else {
            const QPointF s = curve->sample(static_cast<size_t>(adjacent));
            m_pointB = toValuePoint(s);
            if (m_pMainVM) {
                m_pMainVM->setRulerBX(s.x());
                m_pMainVM->setRulerBY(s.y());
                m_pMainVM->setRulerChannel(m_lead);
            }
        }
    }
    emit changed();
}

void QwtRuler::onMouseButtonPress(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
}

void QwtRuler::onMouseButtonRelease(QMouseEvent* event)
{
    // A release counts as a click only after a press seen by this tool, so a button pressed
    // elsewhere and let go here sets no point.
    if (event->button() == Qt::LeftButton && m_leftPressed) {
        onMouseLClick(event->localPos().toPoint());
        m_leftPressed = false;
    }
}

void QwtRuler::onMouseLClick(const QPoint& clickPoint)
{
    if (!plot())
        return;
    const QPointF point = plotPointAt(clickPoint);
    if (m_state == Idle || m_state == Complete) {
        int adjacent = -1;
        // When no curve is found the state and the points stay as they were, so a stray click does
        // not discard a completed measurement.
        if (QwtLeadCurve* curve = QwtLeadCurve::nearest(plot(), point, nullptr, &adjacent)) {
            m_state = PointASet;
            m_lead = curve->lead();
            if (adjacent >= 0) {
                m_pointA = toValuePoint(curve->sample(static_cast<size_t>(adjacent)));
                m_pointB = m_pointA;
            }
        }
    } else if (QwtLeadCurve* curve = leadCurve()) {
        // B is taken again at the click itself, so it is right even if no move came before the
        // click.
        const int adjacent = qwtcompat::adjacentPoint(curve, point.x());
        if (adjacent >= 0)
            m_pointB = toValuePoint(curve->sample(static_cast<size_t>(adjacent)));
        m_state = Complete;
    }
    emit changed();
}
