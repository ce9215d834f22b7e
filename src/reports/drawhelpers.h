#pragma once

// The drawing operations of the report pages: palettes, fonts, the painter's
// millimetre coordinates, the grid, lead names with calibration pulses, the
// time line and the traces; the page header and the QR code; the lead pages;
// the rhythm charts (histogram, scattergram, rhythmogram); the electrical
// axes, the typical cycle page and a single-channel sweep.
//
// Static operations without state, for the GUI thread. After initPainter one
// painter unit is one millimetre of the printable page, so the constants
// below are millimetres on paper; font metrics are used as whole units.
// Nothing is reported to the user: failures end a drawing early with a
// debug line beginning with the operation's name.

#include "reports/drawplots.h"
#include "reports/ubpchannels.h"

#include <QCoreApplication>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <string>

class ECGMetaData;
class LeadSystemConversion;
class PacketBuffer;
class QPagedPaintDevice;
class QPainter;
class RRintervals;

namespace qrcodegen {
class QrCode;
}

class DrawHelpers
{
    Q_DECLARE_TR_FUNCTIONS(DrawHelpers)
public:
    static QPalette defaultScreenPalette();
    static QPalette defaultPrinterPalette();
    // Copies of the default PDF font at 3, 12 and 2.5 points.
    static QFont getDefaultFont();
    static QFont getAnalizeFont();
    static QFont getPdfFont();

    // Window: the page in whole millimetres; viewport: the device in pixels.
    static void initPainter(QPainter& painter);
    // Centred in the rectangle's width, baseline one font height below its
    // top.
    static void drawTextCenter(QPainter& painter, QRect rect, const QString& text);
    // Light grey lines: bold every `step`, thin every unit over them.
    static void drawPdfGrid(QPainter& painter, int x, int y, int width, int height, int step);
    static void drawPdfGrid(QPainter& painter, QRect rect, int step);
    // Names and 1 mV pulses (as tall as the gain) left of the plot.
    static void drawChannelNames(QPainter& painter, const QList<DrawPlots::leadListItem>& items, double gain,
                                 const QRect& plotRect);
    // A tick per second along the plot's top edge, the seconds from
    // firstSecond where there is room, and "сек" left of it. A speed that is
    // not positive draws the line and "сек" only.
    static void drawTimeline(QPainter& painter, double speed, const QRect& plotRect, int firstSecond);
    // The traces of every item from count frames at position, one clamped
    // polyline per row; every frame is drawn once, the last point taking
    // what is left after the whole steps. position ends where reading
    // stopped (position + count when all was drawn). Nothing is drawn unless
    // the step (frames per drawn point) is positive and finite.
    static void drawChannelData(QPainter& painter, const QList<DrawPlots::leadListItem>& items,
                                double packetsPerMm, PacketBuffer* buffer, unsigned long& position,
                                unsigned long count, const ECGMetaData& meta, const QRect& plotRect, int rate);

    // The 24 mm header box of every page.
    static void drawPdfPageHeader(QPainter& painter, const ECGMetaData& meta, int pageNumber, int pageCount);
    // The print header text in a QR code of at most `size` mm, its quiet
    // zone at (x, y). A text too long for any QR symbol leaves the square
    // empty, with a debug line.
    static void drawQrCode(QPainter& painter, int x, int y, int size, ECGMetaData& meta);
    // The QR symbol of the bytes at the highest error correction level that
    // holds them all (HIGH, QUARTILE, MEDIUM, LOW); none when even LOW does
    // not. Never shortens the text.
    static std::optional<qrcodegen::QrCode> encodeQrText(const std::string& bytes);
    // The print header text as the QR code holds it: UTF-8, "\r\n" after
    // every line.
    static std::string qrTextOf(const ECGMetaData& meta);
    static void drawPdfAnalizeHeader(QPainter& painter, QString title);

    // One page of leads: header, grid, names and pulses, time line, traces.
    static void drawPlotPage(QPainter& painter, int pageNumber, int pageCount, int firstSecond,
                             double packetsPerMm, QRect gridRect, const QRect& plotRect, const ECGMetaData& meta,
                             PacketBuffer* buffer, unsigned long& position, unsigned long count,
                             const QList<DrawPlots::leadListItem>& items, int rate);
    // Every page of one pass of the view mode over count frames from start;
    // page k draws the packetsPerPage frames from start + k * packetsPerPage
    // under the seconds from k * secondsPerPage. pageNumber runs on per page.
    // Nothing is drawn without a row or with packetsPerPage of 0 or less.
    static void drawPlotAllPages(QPainter& painter, QPagedPaintDevice& device, int& pageNumber, int pageCount,
                                 double packetsPerMm, int packetsPerPage, int secondsPerPage, QRect gridRect,
                                 const QRect& plotRect, const ECGMetaData& meta, PacketBuffer* buffer,
                                 unsigned long start, unsigned long count, DrawPlots::DrawMode mode, int pass,
                                 bool withResp, const LeadSystemConversion& conversion, int rate);

    static void drawHistogram(QPainter& painter, QRect rect, const QPalette& palette, RRintervals& intervals);
    static void drawScattergram(QPainter& painter, QRect rect, const QPalette& palette,
                                const RRintervals& intervals);
    // A rate of 0 or less is taken as 500.
    static void drawRhytmogram(QPainter& painter, QRect rect, const QPalette& palette, PacketBuffer* buffer,
                               unsigned long start, unsigned long count, RRintervals& intervals, int rate);

    // The point at `length` from the centre in the direction `angle`
    // (degrees, 0 right, 90 down).
    static QPoint getRadiusPoint(QPoint centre, double angle, double length);
    static void drawRadius(QPainter& painter, QPoint centre, double angle, double length);
    // An arrow with an optional label at its tip.
    static void drawAxes(QPainter& painter, QPoint centre, double angle, double length, QString label);
    // The six limb-lead axes with the P, QRS and T axes (an angle of 0 is
    // not drawn).
    static void drawAngleAxes(QPainter& painter, QRect rect, const QPalette& palette, double angleP,
                              double angleQrs, double angleT);
    // The six limb-lead axes with the frontal loop (leads I and aVF) of the
    // beat between the last two QRS marks before position. Nothing without
    // two marks or across the record's end; an all-zero beat draws the axes
    // without a loop.
    static void drawLiveAxes(QPainter& painter, QRect rect, const QPalette& palette, PacketBuffer* buffer,
                             unsigned long position, bool withQrsAxis);
    // The typical cycle of every lead in four columns of the 4x3 mode; every
    // row shows the cycle from its start.
    static void drawCardioCyclesPage(QPainter& painter, QRect rect, const ECGMetaData& meta, int cycleLength,
                                     PacketBuffer* buffer, unsigned long start, unsigned long count, int rate);
    // The newest frames of one channel with its beat marks and intervals.
    static void drawSingleChannelLive(QPainter& painter, QRect rect, double scale, double step,
                                      PacketBuffer* buffer, UBPChannels::UBPChannelNames channel,
                                      bool withCalibration, int rate);
};
