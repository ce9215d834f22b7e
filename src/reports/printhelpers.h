#pragma once

// Output for a thermal printer whose print line holds 832 dots (104 bytes):
// images and texts turned into dot maps, dot lines thinned when they hold
// too many dots, the QR code of a text with a check label, the lead-name
// column with calibration pulses and the report's rhythm and axis charts as
// images of printer height.
//
// A dot map is a byte array of lines of 104 bytes, one line across the
// paper; dot d of a line is bit d % 8 of byte d / 8. Images made here are 832
// pixels high (one pixel a dot), premultiplied ARGB, white under the drawing;
// their width runs along the paper. GUI thread only.

#include "reports/drawplots.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class PacketBuffer;
class RRintervals;

class PrintHelpers : public QObject
{
    Q_OBJECT
public:
    static constexpr int LineDots = 832;
    static constexpr int LineBytes = LineDots / 8;
    // Lines holding more dots than this are thinned.
    static constexpr int MaxActiveDots = 51;

    explicit PrintHelpers(QObject* parent = nullptr);

    // The application font at 18 points.
    static QFont getPrinterFont();

    // One line per image column; dot d of a line takes row H - d, H being the
    // image height rounded up to whole bytes (at most 832): dot 0 stays
    // clear and row 0 is dropped when the image fills the line. A pixel
    // other than transparent black and opaque white is ink.
    static QByteArray getMapFromImage(const QImage& image);
    // The lines drawn one under the other in the printer font, as a dot map.
    // A line below the print area is clipped, with a debug line.
    static QByteArray getMapFromText(const QList<QString>& lines);
    // The text along the print line, centred and reading upward.
    static QImage getVerticalImageFromText(const QString& text);
    static QByteArray getVerticalMapFromText(const QString& text);

    // The QR code of the lines (each followed by "\r\n", in UTF-8, at the
    // strongest error correction that holds the whole text) with a check
    // label under it. A null image, with a debug line, when the text does
    // not fit a QR code at all.
    static QImage getQrCodeFromText(const QList<QString>& lines);

    // The lead names of the rows with a 1 mV calibration pulse (gain in mm
    // per mV, 8 dots a millimetre) where there is room for one.
    static QImage genChannelLabel(const QList<DrawPlots::leadListItem>& rows, float gain);
    // The image row of a row's zero line in an image 832 high; row 0 lies
    // lowest.
    static int getPrintPositionY(int index, QList<DrawPlots::leadListItem> rows, double gain);

    // Dots outside the map are ignored; the map never grows.
    static void drawMapPoint(QByteArray& map, int dot);
    // Every dot between the two ends, both included.
    static void drawMapLine(QByteArray& map, int from, int to);
    static int countActiveBits(const QByteArray& map);

    // Each pass alternates between two patterns from one call to the next
    // (the first call of a pass uses the first pattern).
    static void thinningByFF(QByteArray& map);
    static void thinningByEvenPairs(QByteArray& map);
    static void thinningByOddPairs(QByteArray& map);
    // The passes in turn while the map holds more than MaxActiveDots dots.
    static void thinningPoints(QByteArray& map);
    // The three passes start again with their first pattern.
    static void resetThinningFlags();

    // Frames per printed line at 8 lines a millimetre; 1 for a speed of 100
    // or 0.
    static double getAverageRate(double speed, int rate);

    static QImage getHistogramImage(RRintervals& intervals);
    static QImage getScattergramImage(const RRintervals& intervals);
    static QImage getRhytmogramImage(PacketBuffer* buffer, unsigned long from, unsigned long to,
        RRintervals& intervals, int n);
    static QImage getAxesImage(PacketBuffer* buffer, unsigned long position);
};
