/*
 * Holds one lead's curve and marker as plot items and ties their lifetime to the entry's. The row
 * constructor builds both, copying goes through copyItemsOf() and teardown through release().
 * Neither building nor copying gives the curve samples, so a pulse has a shape only after
 * redraw().
 */
#include "graphs/qwtcontrolpulseentry.h"

#include "graphs/papergeometry.h"
#include "model/leadsystemconversion.h"
#include "settings/leadplotsettings.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <QPen>

QwtControlPulseEntry::QwtControlPulseEntry(const LeadPlotSettings& row, QwtPlot* plot)
{
    m_curve = new QwtPlotCurve();
    m_curve->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    const ColorSettings colour = row.lineSettings().color();
    m_curve->setPen(QPen(QBrush(QColor(colour.red(), colour.green(), colour.blue())),
                         row.lineSettings().thickness(), Qt::SolidLine, Qt::SquareCap,
                         Qt::BevelJoin));
    m_curve->attach(plot);

    m_marker = new QwtPlotMarker(LeadSystemConversion::GetChannelName(row.lsChannel()));
    m_marker->setAxes(QwtPlot::xTop, QwtPlot::yLeft);
    m_marker->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    m_marker->setValue(0.0, 0.0);
    m_marker->attach(plot);
}

QwtControlPulseEntry::QwtControlPulseEntry(const QwtControlPulseEntry& other)
{
    // The new marker stays at (0, 0) until redraw(); assignment carries the position over.
    copyItemsOf(other, false);
}

QwtControlPulseEntry& QwtControlPulseEntry::operator=(const QwtControlPulseEntry& other)
{
    if (this == &other)
        return *this;
    // Must come before the copy, which overwrites both pointers without deleting what they held.
    // It also skips an item the source lacks, and then the null set here remains.
    release();
    copyItemsOf(other, true);
    return *this;
}

QwtControlPulseEntry::~QwtControlPulseEntry()
{
    release();
}

void QwtControlPulseEntry::release()
{
    if (m_curve) {
        m_curve->detach();
        delete m_curve;
        m_curve = nullptr;
    }
    if (m_marker) {
        m_marker->detach();
        delete m_marker;
        m_marker = nullptr;
    }
}

void QwtControlPulseEntry::copyItemsOf(const QwtControlPulseEntry& other, bool withMarkerPosition)
{
    // Both copies go onto the plot that holds the source's curve; a default-made source yields an
    // empty entry.
    QwtPlot* plot = other.m_curve ? other.m_curve->plot() : nullptr;
    if (other.m_curve) {
        m_curve = new QwtPlotCurve();
        m_curve->setAxes(other.m_curve->xAxis(), other.m_curve->yAxis());
        m_curve->setPen(other.m_curve->pen());
        m_curve->attach(plot);
    }
    if (other.m_marker) {
        m_marker = new QwtPlotMarker(other.m_marker->title().text());
        // A title only names the item, while the label is what gets drawn, so a copy shows the
        // lead's name and the marker from the row constructor does not.
        m_marker->setLabel(QwtText(other.m_marker->title().text()));
        m_marker->setLabelAlignment(other.m_marker->labelAlignment());
        m_marker->setAxes(other.m_marker->xAxis(), other.m_marker->yAxis());
        if (withMarkerPosition)
            m_marker->setValue(other.m_marker->value());
        m_marker->attach(plot);
    }
}

void QwtControlPulseEntry::redraw(double step, double yOffset, double height)
{
    if (m_curve)
        m_curve->setSamples(papergeometry::pulsePoints(step, yOffset, height));
    if (m_marker)
        m_marker->setValue(0.0, yOffset);
}
