/*
 * Fills the live graph's lead curves from the document being edited. Editor signals request a
 * redraw or clear the graph, and drawCurves() then reads each drawn row's channel, thins it to the
 * screen resolution and hands the points to its curve. The same pass feeds m_extent, which panTo()
 * uses to stop at the end of the record, so panning depends on curves having been drawn.
 */
#include "graphs/qwtmainecggraph.h"

#include "model/ecgdocument.h"
#include "model/leadsystemconversion.h"
#include "session/ecgdocumenteditor.h"

#include <qwt_plot_curve.h>

#include <QDebug>

namespace {

QList<QPointF> toList(const QVector<QPointF>& points)
{
    return QList<QPointF>(points.begin(), points.end());
}

} // namespace

QWTMainECGGraph::QWTMainECGGraph(QWidget* parent)
    : QWTMainECGGraph(parent, GraphSources())
{
}

QWTMainECGGraph::QWTMainECGGraph(QWidget* parent, const GraphSources& sources)
    : QwtPaperGraph(parent, sources,
                    HeldGraphSources::Editor | HeldGraphSources::GlobalSettings
                        | HeldGraphSources::UserSettings | HeldGraphSources::VisualSettings
                        | HeldGraphSources::PlotObjectSettings,
                    false)
{
    if (m_sources.editor) {
        // New and loaded documents ask for new curves, a modification only for new points in the
        // present ones.
        connect(m_sources.editor, &ECGDocumentEditor::documentCreated, this,
                [this] { RequestRedraw(true); });
        connect(m_sources.editor, &ECGDocumentEditor::documentModified, this,
                [this] { RequestRedraw(false); });
        connect(m_sources.editor, &ECGDocumentEditor::documentLoaded, this,
                [this] { RequestRedraw(true); });
        connect(m_sources.editor, &ECGDocumentEditor::documentClosed, this,
                &QWTMainECGGraph::Clear);
    }
}

QWTMainECGGraph::~QWTMainECGGraph() = default;

QwtPlotCurve* QWTMainECGGraph::makeCurve(ECGChannelNames) const
{
    return new QwtPlotCurve(QString());
}

QList<QPointF> QWTMainECGGraph::ComputeChannelGraphPoints(
    const RecordedSampleArray& sampleArray, const LeadPlotSettings& channelVisualSettings,
    double timeStep)
{
    // The extent is passed by pointer, so a call can change the limits that panTo() reads.
    return toList(papergeometry::channelPoints(
        sampleArray.ReadLSChannel(channelVisualSettings.lsChannel()), channelVisualSettings,
        timeStep, &m_extent));
}

QList<QPointF> QWTMainECGGraph::ComputeDecimatedGraphPoints(
    const RecordedSampleArray& sampleArray, const LeadPlotSettings& channelVisualSettings,
    double timeStep)
{
    return toList(decimatedCurvePoints(sampleArray, channelVisualSettings, timeStep));
}

QVector<QPointF> QWTMainECGGraph::decimatedCurvePoints(const RecordedSampleArray& sampleArray,
                                                       const LeadPlotSettings& channelVisualSettings,
                                                       double timeStep)
{
    const papergeometry::PaperScale scale = paperScale();
    const std::vector<int> values = sampleArray.ReadLSChannel(channelVisualSettings.lsChannel());
    // The fourth argument is the width of one sample in pixels: at 0.05 mm per sample and 4 px/mm
    // it is 0.2, so five samples share a pixel column.
    const QVector<QPointF> points = papergeometry::decimatedPoints(
        values, channelVisualSettings, timeStep, scale.pxPerMMX * timeStep, &m_extent);
    const int step = channelVisualSettings.step();
    // Used only for the log line: the point count before thinning, in 64 bits because a long
    // record times its step may exceed an int. A step below 1 counts as 0.
    const qint64 produced = step >= 1 ? qint64(values.size()) * step : 0;
    qDebug().noquote() << QStringLiteral("decimation result: %1 of %2 were added with step %3\n")
                              .arg(points.size())
                              .arg(produced)
                              .arg(step);
    return points;
}

void QWTMainECGGraph::drawCurves()
{
    ECGDocumentEditor* editor = m_sources.editor;
    const RecordedSampleArray samples = editor && editor->currentDocument()
        ? editor->currentDocument()->constSampleArray()
        : RecordedSampleArray();
    const int fs = samples.samplingFrequency();
    const papergeometry::PaperScale scale = paperScale();
    // Paper millimetres per sample: 500 Hz at 25 mm/s gives 0.05. Without a sampling frequency it
    // stays 0, which avoids a division by zero.
    const double timeStep = fs > 0 ? (1.0 / fs) * scale.speed : 0.0;

    for (const LeadPlotSettings& row : drawnRows()) {
        QwtPlotCurve* curve = m_curves.value(row.lsChannel());
        if (!curve)
            continue;
        qDebug().noquote() << QStringLiteral("drawing ")
                + LeadSystemConversion::GetChannelName(row.lsChannel());
        // The baseline and one unit above it count towards the extent before any samples are
        // looked at, so a row without data still has its place: offset 40 and unit size 10 cover
        // 40 to 50.
        m_extent.extendY(row.yOffset());
        m_extent.extendY(row.yOffset() + row.unitSize());
        if (fs <= 0) {
            // Without a sampling frequency there is no time axis, so the old trace is wiped and
            // not left standing.
            curve->setSamples(QVector<QPointF>());
            continue;
        }
        curve->setSamples(decimatedCurvePoints(samples, row, timeStep));
    }
}

QPointF QWTMainECGGraph::panTo(const QPointF& delta, const QRectF& bounds) const
{
    QPointF offset = QwtPaperGraph::panTo(delta, bounds);
    // Dragging right gives a positive delta and so lowers the offset, showing earlier paper.
    const double newX = xOffset() - delta.x();
    // Keeps the right edge of the view on the end of the record. With xMax 250, a view 100 wide
    // and an offset of 140, a delta of -20 asks for 160; the view would end at 260, so the offset
    // becomes 150. Otherwise the base class's answer stands.
    if (newX >= m_extent.xMin && newX + bounds.width() > m_extent.xMax)
        offset.setX(m_extent.xMax - bounds.width());
    return offset;
}
