#pragma once

class LeadPlotSettings;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;

// The calibration pulse of one lead on the control-pulse strip: a curve and a
// marker with the lead's name, both owned by the entry and attached to the
// strip's plot. Copies make items of their own on the source's plot;
// destroying an entry removes its items from the plot.
class QwtControlPulseEntry
{
public:
    QwtControlPulseEntry() = default;
    // A curve in the row's colour and thickness and a marker titled with the
    // lead's name (no label yet), both attached to `plot`.
    QwtControlPulseEntry(const LeadPlotSettings& row, QwtPlot* plot);
    QwtControlPulseEntry(const QwtControlPulseEntry& other);
    QwtControlPulseEntry& operator=(const QwtControlPulseEntry& other);
    ~QwtControlPulseEntry();

    QwtPlotCurve* curve() const { return m_curve; }
    QwtPlotMarker* marker() const { return m_marker; }

    // Lays out the pulse: one step of baseline at yOffset, a top `height`
    // higher one step wide, one step of baseline; the marker at the start.
    void redraw(double step, double yOffset, double height);

private:
    void copyItemsOf(const QwtControlPulseEntry& other, bool withMarkerPosition);
    void release();

    QwtPlotCurve* m_curve = nullptr;
    QwtPlotMarker* m_marker = nullptr;
};
