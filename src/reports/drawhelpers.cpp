/*
 * Paints the ECG report pages and the rhythm and axis charts with QPainter. The page functions
 * count in millimetres, so initPainter has to set the painter's window first. drawPlotAllPages
 * gives the leads their rows and splits the recording into pages; drawPlotPage then puts header,
 * grid, lead names, timeline and traces on one page, and drawChannelData reads the averaged frames
 * from the PacketBuffer. The RR charts take their figures from RRintervals and share one chart
 * style, while the axis drawings share one hexaxial frame. Nothing is kept between calls: frame
 * positions and page numbers travel through reference arguments.
 */
#include "reports/drawhelpers.h"

#include "model/leadsystemconversion.h"
#include "model/ubppacket.h"
#include "reportdata/mirvandata.h"
#include "reports/ecgbufferhelpers.h"
#include "reports/ecgmetadata.h"
#include "reports/packetbuffer.h"
#include "reports/printchannellist.h"
#include "reports/rrintervals.h"
#include "settings/fontsource.h"

#include <QDebug>
#include <QFontMetrics>
#include <QImage>
#include <QLineF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QPolygonF>

#include <qrcodegen.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace {

using Channel = UBPChannels::UBPChannelNames;

// Single-precision constants of the drawings, as doubles.
constexpr double kThinGridPen = static_cast<double>(0.1f);
constexpr double kHeaderPen = static_cast<double>(0.2f);
// Pi rounded to single precision and widened again, about 3.14159274; getRadiusPoint turns degrees
// into radians with it.
constexpr double kPiF = static_cast<double>(3.14159265358979f);
// The single-precision number just below kPiF. drawScattergram uses it to turn the slope of its
// diagonal into degrees, so the two constants are not interchangeable to the last digit.
constexpr double kPiFScatter = 3.141592502593994;

// Nearest integer, halves up.
int roundHalfUp(double value)
{
    // Halves go towards plus infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would give
    // -3. Shapes therefore round the same way on both sides of zero.
    const double rounded = std::floor(value + 0.5);
    // The negated comparison is also true for NaN, which thus ends as the smallest int. Both
    // limits are tested before the cast because converting a double outside the int range is
    // undefined.
    if (!(rounded > static_cast<double>(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(rounded < static_cast<double>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

QFont pdfFontOfSize(double points)
{
    // The size goes in as a floating-point number, since getPdfFont asks for 2.5 points and
    // setPointSize would take whole points.
    QFont font = FontSource::instance()->defaultPDFFont();
    font.setPointSizeF(points);
    return font;
}

// The chart font: 3 points on a device of more than 1000 pixels height (the
// PDF page), 12 otherwise.
QFont chartFont(const QPainter& painter)
{
    QFont font = DrawHelpers::getPdfFont();
    // A painter without a device gets 12 points. The 2.5 points that getPdfFont set are replaced
    // in either case; what remains of it is the typeface.
    font.setPointSize(painter.device() && painter.device()->height() > 1000 ? 3 : 12);
    return font;
}

// The look of the RR charts: the chart font, a dashed pen one pixel wide
// and no brush, in the palette's highlight colour, which is returned.
QColor setChartStyle(QPainter& painter, const QPalette& palette)
{
    // Font, pen and brush stay changed on return, so a caller has to save the painter before and
    // restore it after, as the three RR charts do. They keep the returned colour to build their
    // dotted and solid pens from it.
    painter.setFont(chartFont(painter));
    const QColor colour = palette.color(QPalette::Highlight);
    QPen pen(colour);
    pen.setWidth(1);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(QBrush(colour, Qt::NoBrush));
    return colour;
}

void drawAxisSet(QPainter& painter, QPoint centre, double length)
{
    const QString degree = QStringLiteral("°");
    DrawHelpers::drawAxes(painter, centre, 0, length, QStringLiteral("I"));
    DrawHelpers::drawAxes(painter, centre, 60, length, QStringLiteral("II"));
    DrawHelpers::drawAxes(painter, centre, 120, length, QStringLiteral("III"));
    DrawHelpers::drawAxes(painter, centre, 90, length, QStringLiteral("aVF"));
    DrawHelpers::drawAxes(painter, centre, -30, length, QStringLiteral("aVL"));
    DrawHelpers::drawAxes(painter, centre, 210, length, QStringLiteral("aVR"));
    DrawHelpers::drawAxes(painter, centre, -90, length, QStringLiteral("-90") + degree);
    DrawHelpers::drawAxes(painter, centre, 180, length, QStringLiteral("180") + degree);
}

// Centre and radius of the hexaxial frame in the rectangle.
void hexaxialFrame(const QPainter& painter, const QRect& rect, QPoint& centre, int& radius)
{
    // QRect's right() and bottom() are the last points inside, hence the + 1.
    const int width = rect.right() - rect.left() + 1;
    const int height = rect.bottom() - rect.top() + 1;
    centre = QPoint(rect.left() + width / 2, rect.top() + height / 2);
    // Half of the shorter side less one text height, which leaves room for the labels at the arrow
    // tips. A rectangle of 200 by 100 with a text height of 10 gives 50 - 10 = 40. In a very small
    // rectangle the result can be zero or negative, which is why drawLiveAxes tests it before it
    // divides by it.
    radius = (rect.bottom() - rect.top() > rect.right() - rect.left() ? width / 2 : height / 2)
        - painter.fontMetrics().height();
}

LeadSystems::LeadSystem leadSystemOf(const ECGMetaData& meta)
{
    return static_cast<LeadSystems::LeadSystem>(meta.getDeviceData().getLeadSystem());
}

} // namespace

QPalette DrawHelpers::defaultScreenPalette()
{
    // Light lines for a black background. The drawings below take just the Highlight role from the
    // palette they are given, so that is the colour to change for axes and chart lines; the
    // background is left to the caller.
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(239, 239, 239));
    palette.setColor(QPalette::Highlight, QColor(239, 239, 239));
    palette.setColor(QPalette::Light, Qt::lightGray);
    return palette;
}

QPalette DrawHelpers::defaultPrinterPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Highlight, Qt::black);
    palette.setColor(QPalette::Light, Qt::lightGray);
    return palette;
}

QFont DrawHelpers::getDefaultFont()
{
    return pdfFontOfSize(3);
}

QFont DrawHelpers::getAnalizeFont()
{
    return pdfFontOfSize(12);
}

QFont DrawHelpers::getPdfFont()
{
    return pdfFontOfSize(2.5);
}

void DrawHelpers::initPainter(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // Window and viewport together make one painter unit one millimetre. The corners are
    // inclusive, hence the - 1: a page of 210 by 297 mm gets a window from 0 to 209 and 0 to 296,
    // which is 210 by 297 units. drawPdfPageHeader places its columns by widthMM() and depends on
    // this mapping.
    painter.setWindow(QRect(QPoint(0, 0), QPoint(device->widthMM() - 1, device->heightMM() - 1)));
    painter.setViewport(QRect(QPoint(0, 0), QPoint(device->width() - 1, device->height() - 1)));
    // drawTimeline sets no font of its own, so its seconds and their spacing follow this one when
    // a page is drawn.
    painter.setFont(getDefaultFont());
    QPen pen;
    pen.setWidth(3);
    painter.setPen(pen);
}

void DrawHelpers::drawTextCenter(QPainter& painter, QRect rect, const QString& text)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = rect.right() - rect.left() + 1;
    // A text wider than the rectangle counts as exactly as wide, so it starts at the left edge and
    // runs out on the right instead of starting left of it. With the rectangle from 10 to 29 and a
    // text 8 wide, x is 10 + (20 - 8) / 2 = 16.
    const int w = std::min(metrics.horizontalAdvance(text), width);
    // drawText takes the baseline, so one text height is added to the top. The rectangle's bottom
    // is not used, and callers may pass a cell one unit high.
    painter.drawText(QPoint(rect.left() + (width - w) / 2, rect.top() + metrics.height()), text);
}

void DrawHelpers::drawPdfGrid(QPainter& painter, int x, int y, int width, int height, int step)
{
    // With a step of zero or less the loops below would not move forward and would not end.
    if (step <= 0)
        return;
    painter.save();
    QPen bold(Qt::lightGray);
    bold.setWidthF(0.25);
    QPen thin(Qt::lightGray);
    thin.setWidthF(kThinGridPen);
    const int xEnd = x + width;
    const int yEnd = y + height;
    // Both ends are included: 50 wide with a step of 5 gives 11 vertical lines. The loops count
    // whole units, so the grid stays on millimetres once initPainter has set the window.
    const auto lines = [&](int every) {
        for (int i = x; i <= xEnd; i += every)
            painter.drawLine(QLineF(i, y, i, yEnd));
        for (int j = y; j <= yEnd; j += every)
            painter.drawLine(QLineF(x, j, xEnd, j));
    };
    painter.setPen(bold);
    // The bold lines come first and the one-millimetre lines go over the whole area, also on top
    // of the bold ones; being the same grey and thinner, they do not hide them.
    lines(step);
    painter.setPen(thin);
    lines(1);
    painter.restore();
}

void DrawHelpers::drawPdfGrid(QPainter& painter, QRect rect, int step)
{
    // QRect::width() counts both edges, so the closing line falls one unit past right(): a
    // rectangle from 20 to 69 is ruled from 20 to 70.
    drawPdfGrid(painter, rect.left(), rect.top(), rect.width(), rect.height(), step);
}

void DrawHelpers::drawChannelNames(QPainter& painter, const QList<DrawPlots::leadListItem>& items, double gain,
                                   const QRect& plotRect)
{
    painter.save();
    painter.setFont(getPdfFont());
    QPen pen(Qt::black);
    pen.setWidthF(0.25);
    painter.setPen(pen);
    // The pulse stands as tall as one millivolt of the traces: the gain
    // itself, not its whole part (2.5 mm at 2.5 mm/mV).
    const double g = gain;
    const double left = plotRect.left();
    // Larger than any page coordinate, so the first row is limited by the y >= g test alone.
    double lastPulse = 99999;
    for (const DrawPlots::leadListItem& item : items) {
        const int y = plotRect.top() + item.labelY;
        // The name begins 18 mm left of the plot and the pulse 10 mm left of it, so the caller has
        // to keep that margin free; drawCardioCyclesPage shifts its columns by 18 for this.
        painter.drawText(QPoint(plotRect.left() - 18, y), item.name);
        // The name is printed for each row, the pulse just where it has room: not above the page's
        // top edge, and 3 mm clear of the last pulse drawn. This expects rows from the bottom up,
        // the order drawPlotAllPages gives them. At 10 mm/mV with a pulse at y = 200, a row at 190
        // gets none (190 is not below 187), and a row at 180 gets one.
        if (y >= g && y < lastPulse - g - 3) {
            // Five strokes: a 3 mm foot, the rise by g, a 4 mm top, the fall and another 3 mm foot
            // that ends on the plot's left edge, where the trace begins.
            painter.drawLine(QLineF(left - 10, y, left - 7, y));
            painter.drawLine(QLineF(left - 7, y, left - 7, y - g));
            painter.drawLine(QLineF(left - 7, y - g, left - 3, y - g));
            painter.drawLine(QLineF(left - 3, y - g, left - 3, y));
            painter.drawLine(QLineF(left - 3, y, left, y));
            lastPulse = y;
        }
    }
    painter.restore();
}

void DrawHelpers::drawTimeline(QPainter& painter, double speed, const QRect& plotRect, int firstSecond)
{
    painter.save();
    QPen pen(Qt::black);
    pen.setWidthF(0.5);
    painter.setPen(pen);
    const QFontMetrics metrics = painter.fontMetrics();
    const int c = metrics.averageCharWidth();
    const int left = plotRect.left();
    const int top = plotRect.top();
    painter.drawLine(QLineF(left, top, plotRect.right() + 1, top));
    painter.drawText(QPoint(left - 10, top - 1), tr("сек"));
    // Without a forward speed the ticks would never pass the right edge.
    if (!(speed > 0.0) || !std::isfinite(speed)) {
        painter.restore();
        return;
    }
    // Ticks stop early enough for a label to fit before the right edge, judged by the digits of
    // the first second plus one character. With the plot from 20 to 269, 25 mm/s, a character
    // width of 2 and first second 10, the limit is 270 - 6 = 264: ticks stand at 20, 45 and so on
    // to 245, labelled 10 to 19.
    const double limit = plotRect.right() + 1 - (QString::number(firstSecond).size() + 1) * c;
    if (left >= limit) {
        painter.restore();
        return;
    }
    // Starting 10 mm to the left with nothing reserved makes sure that the first second gets its
    // label.
    double lastLabelX = left - 10;
    double reserved = 0;
    for (long long i = 0;; ++i) {
        // One tick a second, its place computed from the left edge each time, so rounding does not
        // add up.
        const double x = left + static_cast<double>(i) * speed;
        painter.drawLine(QLineF(x, top, x, top + 2));
        const QString label = QString::number(static_cast<long long>(firstSecond) + i);
        // A tick keeps its mark but loses its number where that would run into the previous one.
        // At 5 mm/s with 6 mm reserved for a label, the second tick is 5 mm on and stays bare, and
        // the third, 10 mm on, is labelled.
        if (x > lastLabelX + reserved) {
            painter.drawText(QPointF(x, top - 1), label);
            lastLabelX = x;
        }
        reserved = (label.size() + 1) * c;
        if (!(limit > left + static_cast<double>(i + 1) * speed))
            break;
    }
    painter.restore();
}

void DrawHelpers::drawChannelData(QPainter& painter, const QList<DrawPlots::leadListItem>& items,
                                  double packetsPerMm, PacketBuffer* buffer, unsigned long& position,
                                  unsigned long count, const ECGMetaData& meta, const QRect& plotRect, int rate)
{
    const double speed = meta.getDeviceData().getPaperSpeed();
    // Frames per drawn point: 500 frames a second at 10 points per millimetre and 25 mm/s give 500
    // / 250 = 2. A paper speed of zero makes this infinite and ends in the return below, with
    // position left unchanged.
    const double step = rate / (packetsPerMm * speed);
    if (!(step > 0.0) || !std::isfinite(step) || !(packetsPerMm > 0.0) || !std::isfinite(packetsPerMm))
        return;
    if (count == 0)
        return;
    // Point i stands for the whole frames from floor(begin + i * step) up to
    // the next point's first frame; the last point takes what is left of the
    // count. Every frame is read once, and the frame range of a point is
    // computed from the start, so no rounding adds up along a page.
    const double begin = static_cast<double>(position);
    const double end = begin + static_cast<double>(count);
    // Used for reserving memory and for the debug line; the loop itself ends when the frames are
    // used up.
    const double points = std::ceil(static_cast<double>(count) / step);

    painter.save();
    const double mmPerPacket = 1.0 / packetsPerMm;
    QPen pen(Qt::black);
    pen.setWidthF(2 * mmPerPacket);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);

    const double gain = meta.getDeviceData().getGainMode();
    const double respCoeff = meta.getDeviceData().getRespCoeff();
    const double top = plotRect.top();
    const double bottom = plotRect.bottom();
    // One polyline per lead, with the same index as in items. They are drawn after the loop, so
    // each trace is a single joined line.
    QVector<QPolygonF> traces(items.size());
    // No more points than fit across the plot (plus the one that ends it).
    const double fit = (plotRect.right() - plotRect.left() + 2) * packetsPerMm + 2;
    const int reserve = static_cast<int>(std::min({points, fit, 1.0e6}));
    for (QPolygonF& trace : traces)
        trace.reserve(reserve);

    double from = begin;
    double previousX = plotRect.left();
    UBPpacket packet;
    UBPpacket previous;
    for (double i = 0; from < end; i += 1.0) {
        // Tests the previous point, so one point may still land past the right edge before the
        // trace stops. The frames not reached are left out of position.
        if (std::floor(previousX) > plotRect.right()) {
            qDebug() << "DrawHelpers::drawChannelData trimmed at" << previousX << plotRect.right() << i;
            break;
        }
        // With begin 0 and a step of 2.5 the bounds are 2, 5, 7 and 10, so the points average 2,
        // 3, 2 and 3 frames. max() keeps the range from running backwards and min() cuts the last
        // one at the end of the count.
        const double to = std::min(end, std::max(from, std::floor(begin + (i + 1.0) * step)));
        if (to > from) {
            // The buffer gets a copy of the position, because the next range has to begin at the
            // computed bound and not where the read left off.
            double pos = from;
            if (buffer->getAveragePacket(packet, pos, to - from) != 0) {
                qDebug() << "DrawHelpers::drawChannelData error buffer read" << i << points << count << step;
                break;
            }
        } else {
            // A step of less than one frame sometimes spans no whole frame:
            // the point keeps the trace where it stands instead of dropping
            // to the zero line.
            if (i > 0) {
                packet = previous;
            } else {
                const unsigned long at = static_cast<unsigned long>(from);
                buffer->getSinglePacket(packet, at);
            }
            // A repeated frame must not print its pacemaker mark again. With a step of 0.5, frame
            // 0 is read in full by point 1, while point 0 borrows it and point 2 repeats it; the
            // mark belongs to point 1.
            packet.pacemaker = false;
        }
        from = to;
        // Kept for a following point that spans no whole frame.
        previous = packet;
        const double x = plotRect.left() + i * mmPerPacket;
        for (int j = 0; j < items.size(); ++j) {
            const DrawPlots::leadListItem& item = items.at(j);
            // Respiration has a scale of its own, so changing the ECG gain does not alter its
            // height.
            const double k = item.channel == static_cast<qint32>(Channel::UBP_RESP) ? respCoeff : gain;
            const double v = DrawPlots::getValueForChannel(packet, j, items);
            // Upwards is a smaller y: a value of 1500 at gain 10 stands 1.5 * 10 = 15 mm above the
            // baseline, in step with the pulse of drawChannelNames. A deflection beyond the plot
            // is flattened at its edge and does not run into the header or the margin.
            const double y = std::clamp(top + item.baseline - v / 1000.0 * k, top, bottom);
            traces[j].append(QPointF(x, y));
        }
        if (packet.pacemaker) {
            painter.setPen(Qt::red);
            painter.drawText(QPointF(std::floor(x), top + 6), QStringLiteral("K"));
            // The black pen has to come back, since the traces are drawn with whatever pen is set
            // after the loop.
            painter.setPen(pen);
        }
        previousX = x;
    }
    for (const QPolygonF& trace : traces) {
        // A polyline needs two points to show anything, so a trace of one point is drawn as a dot.
        if (trace.size() == 1)
            painter.drawPoint(trace.first());
        else if (trace.size() > 1)
            painter.drawPolyline(trace);
    }
    // The first frame not drawn. After a failed read or a trimmed trace it lies before the end of
    // the count, which is how drawPlotAllPages notices a short page.
    position = static_cast<unsigned long>(from);
    painter.restore();
}

void DrawHelpers::drawPdfPageHeader(QPainter& painter, const ECGMetaData& meta, int pageNumber, int pageCount)
{
    painter.save();
    painter.setFont(getPdfFont());
    QPen pen(Qt::black);
    pen.setWidthF(kHeaderPen);
    painter.setPen(pen);
    const QFontMetrics metrics = painter.fontMetrics();
    const int W = painter.device()->widthMM();

    painter.drawRoundedRect(QRectF(0, 0, W, 24), 2, 2);
    // The header is 24 mm high and its right-hand columns are measured from the page's right edge.
    // On a page 210 mm wide the dividers stand at 64, 149 and 198: clinic and doctor, then the
    // patient, then the device with its filter table, then the page number.
    for (const int x : {64, W - 61, W - 12})
        painter.drawLine(QLineF(x, 0, x, 24));
    painter.drawLine(QLineF(0, 12, 64, 12));
    painter.drawLine(QLineF(W - 61, 13, W - 12, 13));
    painter.drawLine(QLineF(W - 61, 18, W - 12, 18));
    for (const int x : {W - 61, W - 49, W - 37, W - 25})
        painter.drawLine(QLineF(x, 13, x, 24));

    const QImage logo(QStringLiteral(":/pictures/nelvo-logo"));
    // Without the picture resource the logo's place stays empty and the rest of the header does
    // not move.
    if (!logo.isNull())
        painter.drawImage(QRect(1, 1, 62, 10), logo);

    const DoctorData& doctor = meta.getDoctorData();
    painter.drawText(QPoint(1, 16), metrics.elidedText(doctor.getClinic(), Qt::ElideRight, 62));
    if (!doctor.getFullName().isEmpty())
        painter.drawText(QPoint(1, 20), metrics.elidedText(tr("Врач: ") + doctor.getFullName(), Qt::ElideRight, 62));

    // Both horizontal arguments are distances from the right page edge: cell(12, 2, 0) on a 210 mm
    // page spans 198 to 208. One row is enough, since drawTextCenter works from the top.
    const auto cell = [W](int left, int right, int top) { return QRect(QPoint(W - left, top), QPoint(W - right, top)); };
    drawTextCenter(painter, cell(12, 2, 0), tr("Стр."));
    drawTextCenter(painter, cell(12, 2, 4), QString::number(pageNumber));
    drawTextCenter(painter, cell(12, 2, 8), tr("из"));
    drawTextCenter(painter, cell(12, 2, 12), QString::number(pageCount));

    // A record without a valid acquisition time shows the moment of printing instead, so two
    // prints of it can differ here.
    const QDateTime time = meta.acquired.isValid() ? meta.acquired : QDateTime::currentDateTime();
    painter.drawText(QPoint(65, 4), tr("Время: ") + time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));

    const PatientData& patient = meta.getPatientData();
    const QString namePrefix = tr("ФИО: ");
    QString name = namePrefix + patient.getFamilyName() + QLatin1Char(' ') + patient.getGivenName() + QLatin1Char(' ')
        + patient.getMiddleName();
    // A full name over 60 mm is cut to the family name and initials, with no stray dot for an
    // empty given or middle name. What is still too long is elided to the patient column, 210 -
    // 127 = 83 mm on a 210 mm page.
    if (metrics.horizontalAdvance(name) > 60) {
        name = namePrefix + patient.getFamilyName();
        if (!patient.getGivenName().isEmpty())
            name += QLatin1Char(' ') + patient.getGivenName().left(1) + QLatin1Char('.');
        if (!patient.getMiddleName().isEmpty())
            name += QLatin1Char(' ') + patient.getMiddleName().left(1) + QLatin1Char('.');
    }
    painter.drawText(QPoint(65, 8), metrics.elidedText(name, Qt::ElideRight, W - 127));

    QString birth = tr("Дата рождения: ");
    const std::optional<QDate> birthDate = patient.getBirthDate();
    if (birthDate && birthDate->isValid())
        birth += birthDate->toString(QStringLiteral("dd.MM.yyyy"));
    painter.drawText(QPoint(65, 12), birth);
    painter.drawText(QPoint(65, 16), tr("ОМС: ") + patient.getIdent());
    QString body = tr("Пол: ") + (patient.getSex() == 0 ? tr("М") : tr("Ж")) + tr(" Рост: ");
    // Blanks take the place of an unknown height, so the weight label does not close up to the
    // height label.
    body += patient.getHeight() <= 0 ? QStringLiteral("    ") : QString::number(patient.getHeight()) + tr("см");
    body += tr(" Вес: ");
    if (patient.getWeight() > 0)
        body += QString::number(patient.getWeight()) + tr("кг");
    painter.drawText(QPoint(65, 20), body);

    const DeviceData& device = meta.getDeviceData();
    painter.drawText(QPoint(W - 60, 4), metrics.elidedText(device.getDeviceModel(), Qt::ElideRight, 47));
    painter.drawText(QPoint(W - 60, 8), QStringLiteral("S/N: ") + device.getDeviceSerial());
    const double speed = device.getPaperSpeed();
    const double gain = device.getGainMode();
    // The space before the unit is dropped for 12.5 and 2.5, the values with a decimal part, which
    // keeps this line short in its narrow column.
    painter.drawText(QPoint(W - 60, 12),
                     tr("С: ") + QString::number(speed, 'g', 6) + (speed == 12.5 ? QString() : QStringLiteral(" "))
                         + tr("мм/с") + tr(" У: ") + QString::number(gain, 'g', 6)
                         + (gain == 2.5 ? QString() : QStringLiteral(" ")) + tr("мм/мВ"));

    // The mains filter's value stands under the frequency the record was
    // filtered at.
    const QString on = tr("Вкл");
    const QString off = tr("Выкл");
    const unsigned int filters = device.getFilters();
    // The filter number is 1 for mains, 2 for tremor and 3 for both. mains60 then decides which of
    // the two frequency cells shows the filter as on, so at most one of them does.
    const bool mainsOn = filters == 1 || filters == 3;
    const bool mains60 = device.filterState().mainsFilterMode() == MainsFilterMode::M60Hz;
    QString tremor = off;
    if (filters == 2 || filters == 3) {
        static const char* const cutOffs[] = {QT_TR_NOOP("25Гц"), QT_TR_NOOP("30Гц"), QT_TR_NOOP("35Гц"),
                                              QT_TR_NOOP("40Гц"), QT_TR_NOOP("45Гц")};
        const unsigned int index = device.getAntitremorFilter();
        // The table keeps the untranslated texts, marked for the translation tools, and tr() looks
        // them up here. An index past its end leaves the cell blank, which differs from the text
        // for a filter that is off.
        tremor = index < 5 ? tr(cutOffs[index]) : QString();
    }
    const QString headers[] = {tr("50Гц"), tr("60Гц"), tr("АТ"), tr("АД")};
    const QString values[] = {mainsOn && !mains60 ? on : off, mainsOn && mains60 ? on : off, tremor,
                              device.filterADStatus() ? on : off};
    // Left and right distances from the page edge for drawing the four filter cells, matched to
    // the dividers at W - 61, W - 49, W - 37 and W - 25; moving one means moving the other.
    // Headings go at 12 and values at 17, on either side of the line at 18.
    const int columns[][2] = {{61, 50}, {49, 38}, {37, 26}, {25, 14}};
    for (int i = 0; i < 4; ++i) {
        drawTextCenter(painter, cell(columns[i][0], columns[i][1], 12), headers[i]);
        drawTextCenter(painter, cell(columns[i][0], columns[i][1], 17), values[i]);
    }

    QString warnings;
    if (device.isPeacemakerDetected())
        warnings += tr("КАРДИОСТИМУЛЯТОР! ");
    if (device.isWireBreakDetected())
        warnings += tr("ОБРЫВ ЭЛЕКТРОДОВ! ");
    // The warnings take the last line of the patient column, in red; without any, that line stays
    // empty.
    if (!warnings.isEmpty()) {
        QPen red(Qt::red);
        red.setWidthF(kHeaderPen);
        painter.setPen(red);
        painter.drawText(QPoint(65, 23), warnings);
    }
    painter.restore();
}

std::string DrawHelpers::qrTextOf(const ECGMetaData& meta)
{
    QString text;
    for (const QString& line : meta.getPrintHeadText())
        text += line + QStringLiteral("\r\n");
    // The code carries the UTF-8 bytes, so a Cyrillic letter counts as two towards the capacity
    // that encodeQrText runs into.
    return text.toUtf8().toStdString();
}

std::optional<qrcodegen::QrCode> DrawHelpers::encodeQrText(const std::string& bytes)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    // From the strongest error correction to the weakest, so a short text gets the most robust
    // code and a long one trades robustness for room. A text of 2000 bytes is over the byte
    // capacity of HIGH (1273) and QUARTILE (1663) and is encoded at MEDIUM (2331).
    const QrCode::Ecc levels[] = {QrCode::Ecc::HIGH, QrCode::Ecc::QUARTILE, QrCode::Ecc::MEDIUM, QrCode::Ecc::LOW};
    for (const QrCode::Ecc level : levels) {
        try {
            // A zero byte would end the text for encodeText: such a text is
            // encoded as plain bytes, whole.
            if (bytes.find('\0') != std::string::npos)
                return QrCode::encodeSegments({QrSegment::makeBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()))},
                                              level);
            return QrCode::encodeText(bytes.c_str(), level);
        } catch (const std::exception&) {
            // Too long at this level: try a lower one.
        }
    }
    // Too long even at LOW; drawQrCode then draws nothing.
    return std::nullopt;
}

void DrawHelpers::drawQrCode(QPainter& painter, int x, int y, int size, ECGMetaData& meta)
{
    const std::string text = qrTextOf(meta);
    const std::optional<qrcodegen::QrCode> code = encodeQrText(text);
    if (!code) {
        // Never a shortened code: one cut short could read as a complete
        // (and different) conclusion. The text stands on the page anyway.
        qDebug() << "DrawHelpers::drawQrCode text too long for a QR code:" << text.size();
        return;
    }
    painter.save();
    const int n = code->getSize();
    // The code is n modules wide and needs a quiet margin of four on each side, hence n + 8. With
    // size 30 and n = 57 a module is 30 / 65, about 0.46 units.
    double block = static_cast<double>(size) / (n + 8);
    qDebug() << "DrawHelpers::drawQrCode QR size:" << n << "blocksize:" << block;
    // The modules are filled as whole-number rectangles, which cannot be smaller than one unit.
    // For smaller modules the painter is scaled so that one module is one unit, and the origin is
    // divided by the same factor to stay in place: 10 / 0.46 becomes 22, which lands back near 10.
    // The restore at the end undoes the scaling.
    if (block < 1.0) {
        painter.scale(block, block);
        x = roundHalfUp(x / block);
        y = roundHalfUp(y / block);
        block = 1.0;
    }
    // Rounded up, so that neighbouring dark modules touch or overlap and no light seams appear
    // between them.
    const int side = static_cast<int>(std::ceil(block));
    // Rows count from 0 and columns from -4, and both run through the quiet margin, where
    // getModule reports light for coordinates outside the code. Light modules are not painted, so
    // the area must already be light when this is called.
    for (int r = 0; r <= n + 7; ++r) {
        for (int c = -4; c <= n + 3; ++c) {
            if (code->getModule(c, r - 4))
                painter.fillRect(QRect(x + roundHalfUp((c + 4) * block), y + roundHalfUp(r * block), side, side),
                                 Qt::black);
        }
    }
    painter.restore();
}

void DrawHelpers::drawPdfAnalizeHeader(QPainter& painter, QString title)
{
    painter.save();
    QFont font = getPdfFont();
    font.setPointSize(painter.device()->height() > 1000 ? 6 : 36);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const int x = (painter.device()->widthMM() - metrics.horizontalAdvance(title)) / 2;
    // The baseline lies one text height below 25 mm, which keeps the title clear of the 24 mm page
    // header.
    painter.drawText(QPoint(x, metrics.height() + 25), title);
    painter.restore();
}

void DrawHelpers::drawPlotPage(QPainter& painter, int pageNumber, int pageCount, int firstSecond,
                               double packetsPerMm, QRect gridRect, const QRect& plotRect, const ECGMetaData& meta,
                               PacketBuffer* buffer, unsigned long& position, unsigned long count,
                               const QList<DrawPlots::leadListItem>& items, int rate)
{
    // The order is the stacking order: the traces come last and lie on top of the grid. position
    // is moved on by drawChannelData alone.
    drawPdfPageHeader(painter, meta, pageNumber, pageCount);
    drawPdfGrid(painter, gridRect, 5);
    drawChannelNames(painter, items, meta.getDeviceData().getGainMode(), plotRect);
    drawTimeline(painter, meta.getDeviceData().getPaperSpeed(), plotRect, firstSecond);
    drawChannelData(painter, items, packetsPerMm, buffer, position, count, meta, plotRect, rate);
}

void DrawHelpers::drawPlotAllPages(QPainter& painter, QPagedPaintDevice& device, int& pageNumber, int pageCount,
                                   double packetsPerMm, int packetsPerPage, int secondsPerPage, QRect gridRect,
                                   const QRect& plotRect, const ECGMetaData& meta, PacketBuffer* buffer,
                                   unsigned long start, unsigned long count, DrawPlots::DrawMode mode, int pass,
                                   bool withResp, const LeadSystemConversion& conversion, int rate)
{
    QList<DrawPlots::leadListItem> items = PrintChannelList::getCurrentPrintingChannelsFromDrawForPage(
        mode, pass, leadSystemOf(meta), conversion, true, withResp);
    if (items.isEmpty())
        return;
    // The page loop would never advance.
    if (packetsPerPage <= 0) {
        qDebug() << "DrawHelpers::drawPlotAllPages no frames per page:" << packetsPerPage;
        return;
    }
    const int plotHeight = plotRect.bottom() - plotRect.top() + 1;
    // Whole millimetres per lead; what the division leaves over stays at the top of the plot.
    const int rowHeight = plotHeight / items.size();
    qDebug() << "channel count:" << items.size() << plotHeight << "height of single channel:" << rowHeight;
    // The first lead gets the bottom row. With a plot 180 high and 12 leads, rows are 15 high: the
    // first baseline is at 180 - 8 = 172, the next at 157 and the last at 7. drawChannelNames
    // relies on this upward order when it spaces the pulses.
    int offset = plotHeight - (rowHeight / 2 + rowHeight % 2);
    const double gain = meta.getDeviceData().getGainMode();
    // At the two high gains the rows move down, which gives the tall upward deflections more room
    // above them.
    if (gain == 40.0)
        offset += 10;
    else if (gain == 20.0)
        offset += 5;
    for (DrawPlots::leadListItem& item : items) {
        item.baseline = offset;
        item.labelY = offset;
        offset -= rowHeight;
    }

    // Page k holds the frames from start + k * packetsPerPage on, whatever
    // the trace of an earlier page managed to read: each page's trace stands
    // under its own seconds, and the last page ends with the last frame.
    const unsigned long perPage = static_cast<unsigned long>(packetsPerPage);
    unsigned long done = 0;
    long long firstSecond = 0;
    while (done < count) {
        // 12000 frames at 5000 a page make chunks of 5000, 5000 and 2000. The seconds printed
        // match the traces as long as packetsPerPage holds exactly secondsPerPage seconds of
        // frames at this rate.
        const unsigned long chunk = std::min(perPage, count - done);
        unsigned long position = start + done;
        // The device already stands on its first page when printing begins, so page 1 asks for
        // none. pageNumber comes back as the number of the next page, which lets a further call
        // for another pass continue the numbering.
        if (pageNumber > 1)
            device.newPage();
        drawPlotPage(painter, pageNumber, pageCount, static_cast<int>(firstSecond), packetsPerMm, gridRect,
                     plotRect, meta, buffer, position, chunk, items, rate);
        if (position != start + done + chunk)
            qDebug() << "DrawHelpers::drawPlotAllPages page" << pageNumber << "drew frames up to" << position
                     << "of" << start + done + chunk;
        ++pageNumber;
        done += chunk;
        firstSecond += secondsPerPage;
    }
}

void DrawHelpers::drawHistogram(QPainter& painter, QRect rect, const QPalette& palette, RRintervals& intervals)
{
    painter.save();
    const QColor colour = setChartStyle(painter, palette);
    const QFontMetrics metrics = painter.fontMetrics();
    // Room for the percent labels left of the vertical axis.
    const int a4 = 4 * metrics.averageCharWidth();
    const int h = metrics.height();
    const int cap = metrics.capHeight();
    const int left = rect.left();
    const int right = rect.right();
    const int top = rect.top();
    const int bottom = rect.bottom();

    const int xAxis = left + a4;
    const int yBase = bottom - 2 * h;
    painter.drawLine(xAxis, yBase, right, yBase);
    painter.drawLine(xAxis, yBase, xAxis, top);

    const int yTop = top + 2 * h + 1;
    const int H = yBase - yTop + 1;
    // Units per percent; the vertical scale runs from 0 to 100 percent of the intervals.
    const double k = H / 100.0;
    // The label step is at least one percent, so a low or a very tall scale
    // still ends.
    const int perLabel = cap > 0 ? H / (2 * cap) : 0;
    // One label per two capital heights at most. With H = 60 and cap = 5 there is room for 6
    // labels, so the step is 100 / 6 = 16 and the labels read 0, 16, 32 and on to 96.
    const int step = std::max(1, perLabel > 0 ? 100 / perLabel : 100);
    painter.drawText(QPoint(left, top + h), QStringLiteral(" %"));
    for (int p = 0; p <= 100; p += step)
        painter.drawText(QPoint(left, yBase + cap - roundHalfUp(p * k)), QStringLiteral("%1").arg(p, 3));

    // Without intervals the axes and the percent scale still appear; the return also keeps the bar
    // heights from dividing by zero.
    const int total = intervals.getIntervalCount();
    if (total == 0) {
        painter.restore();
        return;
    }
    // The bins come from the figures' calculation, made here when nothing
    // has asked for a figure since the intervals were loaded.
    intervals.getMax();
    const QMap<double, int> bins = intervals.getSortedMapRR();
    const QList<double> keys = bins.keys();
    const int nb = keys.size();
    const int W = right - left - a4;
    const int barWidth = nb > 0 ? W / nb : 0;
    // The bins at 0.7 and 1.1 s open the middle and the right zone. indexOf compares exactly and
    // gives -1 for a missing key, which max() turns into an empty zone. With keys 0.4 to 1.5 in
    // tenths and bars 10 wide the indexes are 3 and 7 of 12, and the zones are 30, 40 and 50 wide.
    const int iT = std::max(0, static_cast<int>(keys.indexOf(0.7)));
    const int iN = std::max(iT, static_cast<int>(keys.indexOf(1.1)));
    const int zones[] = {barWidth * iT, barWidth * (iN - iT), barWidth * (nb - iN)};

    QString captions[] = {tr(" Тахикардия "), tr(" Нормокардия "), tr(" Брадикардия ")};
    // One caption too wide for its zone switches all three to single letters, so long and short
    // forms are not mixed.
    bool fit = true;
    for (int i = 0; i < 3; ++i)
        fit = fit && metrics.horizontalAdvance(captions[i]) <= zones[i];
    if (!fit) {
        captions[0] = QStringLiteral("T");
        captions[1] = QStringLiteral("N");
        captions[2] = QStringLiteral("B");
    }
    const int xLeft = xAxis + 1;
    const int b1 = xLeft + zones[0];
    const int b2 = xLeft + barWidth * iN;
    const int starts[] = {xLeft, b1, b2};
    for (int i = 0; i < 3; ++i)
        painter.drawText(QPoint(starts[i] + (zones[i] - metrics.horizontalAdvance(captions[i])) / 2, top + h),
                         captions[i]);

    QPen dotted(colour);
    dotted.setWidthF(0.5);
    dotted.setStyle(Qt::DotLine);
    painter.setPen(dotted);
    painter.drawLine(QLineF(b1 - 1, yTop, b1 - 1, yBase));
    painter.drawLine(QLineF(b2 - 1, yTop, b2 - 1, yBase));
    const QString axisTitle = QStringLiteral("RR, c");
    painter.drawText(QPoint(xLeft + (W - metrics.horizontalAdvance(axisTitle)) / 2, bottom), axisTitle);

    int x = xAxis;
    // Starting at a4 gives the first bar a label. After that a label needs more than a4 since the
    // last one: with bars 10 wide and a4 = 24, bars 0, 3 and 6 are labelled.
    int labelSpace = a4;
    for (const double key : keys) {
        painter.drawLine(QLineF(x, yBase, x, yBase + h));
        labelSpace += barWidth;
        if (labelSpace > a4) {
            painter.drawText(QPoint(x + 1, yBase + h), QString::number(key, 'g', 6));
            labelSpace = 0;
        }
        const int n = bins.value(key);
        if (n > 0) {
            // Rounded up, so a bin with a single interval still shows. 5 of 40 intervals are 12.5
            // percent, which at k = 0.6 is 7.5 and is drawn 8 high.
            const int height = static_cast<int>(std::ceil(static_cast<double>(n) / total * 100 * k));
            painter.fillRect(QRect(QPoint(x, yBase - height), QPoint(x + barWidth - 1, yBase - 1)),
                             QBrush(Qt::gray, Qt::DiagCrossPattern));
            painter.drawLine(QLineF(x, yBase, x, yBase - height));
            painter.drawLine(QLineF(x, yBase - height, x + barWidth, yBase - height));
            painter.drawLine(QLineF(x + barWidth, yBase - height, x + barWidth, yBase));
            const QString count = QString::number(n);
            const int width = metrics.horizontalAdvance(count);
            // The count is left out where it would be wider than its bar.
            if (width < barWidth)
                painter.drawText(QPoint(x + 1 + (barWidth - width) / 2, yBase - height - 1), count);
        }
        x += barWidth;
    }
    painter.restore();
}

void DrawHelpers::drawScattergram(QPainter& painter, QRect rect, const QPalette& palette,
                                  const RRintervals& intervals)
{
    constexpr double f01 = static_cast<double>(0.1f);
    constexpr double f02 = static_cast<double>(0.2f);
    constexpr double f04 = static_cast<double>(0.4f);
    constexpr double f09 = static_cast<double>(0.9f);
    constexpr double f14 = static_cast<double>(1.4f);

    painter.save();
    const QColor colour = setChartStyle(painter, palette);
    const QFontMetrics metrics = painter.fontMetrics();
    const int a4 = 4 * metrics.averageCharWidth();
    const int h = metrics.height();
    const int cap = metrics.capHeight();
    const int left = rect.left();
    const int right = rect.right();
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int xAxis = left + a4;
    const int yBase = bottom - 3 * h;
    painter.drawLine(xAxis, yBase, right, yBase);
    painter.drawLine(xAxis, yBase, xAxis, top + h);

    const QList<double>& list = intervals.getIntervals();
    // A point needs two successive intervals, so with fewer the chart ends after its axes.
    if (list.size() < 2) {
        painter.restore();
        return;
    }
    double max = 0;
    double min = 4;
    for (const double ms : list) {
        const double v = ms / 1000.0;
        // Intervals outside 0.1 to 4 s do not stretch the scale. If none is left, min stays 4 and
        // max stays 0, and the limits below give a scale from 0.4 to 1.4 s.
        if (v < f01 || v > 4)
            continue;
        max = std::max(max, v);
        min = std::min(min, v);
    }
    // Both axes share this range, which covers at least 0.4 to 1.4 s. Intervals from 0.8 to 1.0 s
    // keep exactly that; intervals from 0.5 to 1.6 s widen it to 0.3 to 1.6 s.
    const double lower = std::clamp(min - f02, f01, f04);
    const double upper = std::max(max, f14);
    const double span = std::max(0.5, upper - lower);

    const int W = right - xAxis;
    const int H = yBase - top;
    const double kx = W / span;
    const double ky = H / span;
    // A dot's radius is a hundredth of a second on the mean of the two scales, so dots grow with
    // the chart.
    const double r = (kx + ky) * 0.5 / 100;

    QPen dashed(colour);
    dashed.setWidthF(0.5);
    dashed.setStyle(Qt::DashLine);
    painter.setPen(dashed);
    // The diagonal on which two successive intervals are equal.
    painter.drawLine(QLineF(xAxis, yBase, xAxis + roundHalfUp((upper - lower) * kx),
                            yBase - roundHalfUp((upper - lower) * ky)));

    // A second save inside the first, so that the shift and the turn end with the ellipse and do
    // not affect the scale and the dots.
    painter.save();
    // The ellipse is centred at 0.9 s on both axes and turned onto the diagonal; the angle is
    // negative because y grows downwards. d is the diagonal's length per second, so the half axis
    // of about 0.2 * d reaches from 0.7 to 1.1 s, the same limits the histogram uses for its
    // middle zone.
    painter.translate(xAxis + (f09 - lower) * kx, yBase - (f09 - lower) * ky);
    painter.rotate(-std::atan(ky / kx) * 180.0 / kPiFScatter);
    const double d = std::sqrt(kx * kx + ky * ky);
    const double a = 0.20000019545916103 * d;
    const double b = 0.07559254207327548 * d;
    painter.drawEllipse(QRectF(-a, -b, 2 * a, 2 * b));
    painter.restore();

    if (upper > lower) {
        double t = lower;
        double spaceX = 0;
        double spaceY = 0;
        // Goes up in tenths of a second and lets the free space add up separately for each axis; a
        // label with its grid line is drawn once the space exceeds the label's size. At kx = 100 a
        // tenth is 10 wide, so a label 18 wide appears at every second tenth.
        while (upper > t) {
            const QString label = QStringLiteral("%1").arg(t, 0, 'f', 1);
            const int w = metrics.horizontalAdvance(QLatin1Char(' ') + label + QLatin1Char(' '));
            spaceX += kx / 10;
            if (spaceX > w) {
                const int xt = xAxis + static_cast<int>((t - lower) * kx);
                painter.drawText(QPoint(xt, yBase + h), label);
                painter.drawLine(QLineF(xt, yBase, xt, top + h));
                spaceX = 0;
            }
            spaceY += ky / 10;
            if (static_cast<int>(spaceY) > 2 * cap) {
                const int yt = yBase - static_cast<int>((t - lower) * ky);
                painter.drawText(QPoint(left, yt), label);
                painter.drawLine(QLineF(xAxis, yt, right, yt));
                spaceY = 0;
            }
            t += f01;
        }
    }
    painter.drawText(QPoint(xAxis, top + 1 + cap), QStringLiteral("RRi-1, c"));
    const QString axisTitle = QStringLiteral("RR, с");
    painter.drawText(QPoint(xAxis + 1 + (W - metrics.horizontalAdvance(axisTitle)) / 2, bottom), axisTitle);

    QPen solid(colour);
    solid.setWidth(1);
    painter.setPen(solid);
    for (int i = 0; i + 1 < list.size(); ++i) {
        const double first = list.at(i) / 1000.0;
        const double second = list.at(i + 1) / 1000.0;
        if (first > 4 || second > 4)
            continue;
        const double y = yBase - (second - lower) * ky;
        // Limited before the cast, since a very large double does not convert to int. Dots whose
        // centre is not strictly between top and bottom are dropped.
        const int whole = static_cast<int>(std::clamp(y, -1.0e9, 1.0e9));
        if (!(whole > top && whole < bottom))
            continue;
        painter.drawEllipse(QPointF(xAxis + 1 + (first - lower) * kx, y), r, r);
    }
    painter.restore();
}

void DrawHelpers::drawRhytmogram(QPainter& painter, QRect rect, const QPalette& palette, PacketBuffer* buffer,
                                 unsigned long start, unsigned long count, RRintervals& intervals, int rate)
{
    // A missing rate counts as 500 frames a second, because the rate is a divisor below.
    if (rate <= 0)
        rate = 500;
    painter.save();
    const QColor colour = setChartStyle(painter, palette);
    const QFontMetrics metrics = painter.fontMetrics();
    const int c = metrics.averageCharWidth();
    const int h = metrics.height();
    const int left = rect.left();
    const int right = rect.right();
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int xAxis = left + 5 * c;
    const int yBase = bottom - h;
    painter.drawLine(xAxis, yBase, right, yBase);
    painter.drawLine(xAxis, yBase, xAxis, top + h);
    const int xLeft = xAxis + 1;
    const int yTop = top + h + 1;

    // Started minutes count in full: 160000 frames at 500 a second are 320 s and give 6 columns.
    // Zero frames give zero minutes and leave just the axes.
    const double minutes = std::ceil(static_cast<double>(count) / rate / 60.0);
    if (minutes < 1) {
        painter.restore();
        return;
    }
    const double minuteWidth = (right - xLeft + 1) / minutes;
    const double mmPerPacket = minuteWidth / (60.0 * rate);
    for (long long m = 0; m < static_cast<long long>(minutes); ++m) {
        const int xm = xAxis + roundHalfUp(m * minuteWidth);
        painter.drawLine(xm, yBase + h, xm, yTop);
        painter.drawText(QPoint(xm + 1, bottom), QString::number(m));
    }
    painter.drawText(QPoint(right - 3 * c, bottom), tr("мин"));

    // The highest interval in tenths of a second, rounded up, with one more tenth left free above
    // it. A maximum of 1230 ms gives 13 tenths and a scale of 14; in a chart 140 high a second is
    // then 100 units.
    const long long tenths = static_cast<long long>(std::ceil(intervals.getMax() / 1000.0 * 10));
    const double secondHeight = (yBase - yTop + 1) / static_cast<double>(tenths + 1) * 10;
    double space = 0;
    for (long long j = 0; j <= tenths; ++j) {
        space += secondHeight;
        if (space > 6 * h) {
            painter.drawText(QPoint(left, yBase - roundHalfUp(j / 10.0 * secondHeight)),
                             QStringLiteral("%1").arg(j / 10.0, 4, 'f', 1));
            space = 0;
        }
    }
    painter.drawText(QPoint(left, yTop), tr(" RR, с"));

    QPen solid(colour);
    solid.setWidth(1);
    painter.setPen(solid);
    unsigned long position = start;
    long long beats = 0;
    long long sinceBeat = 0;
    QPoint previous(xLeft, yBase);
    UBPpacket packet;
    // position is advanced by getPacket itself, while i counts the frames for the horizontal
    // place. The loop relies on both moving together.
    for (unsigned long i = 0; i + 1 < count; ++i) {
        if (buffer->getPacket(packet, position) != 0) {
            qDebug() << "drawRhytmogram error read buffer" << i;
            break;
        }
        ++sinceBeat;
        if (!packet.qrs)
            continue;
        ++beats;
        const QPoint point(xLeft + roundHalfUp(static_cast<double>(i) * mmPerPacket),
                           yBase - roundHalfUp(static_cast<double>(sinceBeat) / rate * secondHeight));
        // The first beat has no beat before it, so its distance runs from the start of the range
        // and is no RR interval. The second beat gives the first true interval, and lines are
        // drawn from there on, beginning at the third. With QRS marks at frames 200, 600 and 1000
        // the distances are 201, 400 and 400 frames.
        if (beats > 2)
            painter.drawLine(previous, point);
        previous = point;
        sinceBeat = 0;
    }
    painter.restore();
}

QPoint DrawHelpers::getRadiusPoint(QPoint centre, double angle, double length)
{
    if (angle < 0)
        angle += 360;
    if (angle > 360)
        angle -= 360;
    const double radians = angle * kPiF / 180;
    // y grows downwards, so positive angles turn clockwise. Length 100 at -30 becomes 330 degrees
    // and lands at 87 to the right and 50 above the centre.
    return QPoint(roundHalfUp(centre.x() + length * std::cos(radians)),
                  roundHalfUp(centre.y() + length * std::sin(radians)));
}

void DrawHelpers::drawRadius(QPainter& painter, QPoint centre, double angle, double length)
{
    painter.drawLine(centre, getRadiusPoint(centre, angle, length));
}

void DrawHelpers::drawAxes(QPainter& painter, QPoint centre, double angle, double length, QString label)
{
    const QPoint tip = getRadiusPoint(centre, angle, length);
    painter.drawLine(centre, tip);
    // The arrow head is two strokes from the tip, turned 150 degrees either way so that they point
    // back. They are a thirtieth of the shaft but at least 5 long: 7 for a shaft of 210.
    const double head = std::max(5.0, length / 30);
    drawRadius(painter, tip, angle + 150, head);
    drawRadius(painter, tip, angle - 150, head);
    const QRect window = painter.window();
    // In a window of at most 100 units across, the labels would crowd the drawing, so the arrows
    // stand alone.
    if (label.isEmpty() || window.right() - window.left() <= 99)
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    const int w = metrics.horizontalAdvance(label);
    const int c = metrics.capHeight();
    const double a = angle;
    int x = tip.x();
    // The text keeps to the frame: on the right side it ends at the tip, at the top and bottom it
    // is centred on it, and on the left it starts there. The tests use the angle as passed,
    // without wrapping, so -90 and 270 share a tip but put their label below and above it
    // respectively.
    if ((a >= 0 && a < 45) || (a >= 315 && a < 361) || (a >= -45 && a < 0))
        x = tip.x() - w;
    else if ((a >= 45 && a < 135) || (a >= 225 && a < 315))
        x = tip.x() - w / 2;
    const int y = (a > 0 && a < 180) || a < 0 ? tip.y() + c : tip.y() - c;
    painter.drawText(QPoint(x, y), label);
}

void DrawHelpers::drawAngleAxes(QPainter& painter, QRect rect, const QPalette& palette, double angleP,
                                double angleQrs, double angleT)
{
    painter.save();
    QPoint centre;
    int r = 0;
    hexaxialFrame(painter, rect, centre, r);
    QPen pen(palette.color(QPalette::Highlight));
    pen.setWidthF(0.25);
    painter.setPen(pen);
    drawAxisSet(painter, centre, r);
    const struct
    {
        double angle;
        Qt::GlobalColor colour;
        const char* label;
    } axes[] = {{angleP, Qt::blue, "P"}, {angleQrs, Qt::green, "QRS"}, {angleT, Qt::cyan, "T"}};
    for (const auto& axis : axes) {
        // An angle of exactly 0 draws no arrow, so 0 is what a caller passes for a wave without an
        // axis.
        if (axis.angle == 0)
            continue;
        QPen axisPen(axis.colour);
        axisPen.setWidthF(0.5);
        painter.setPen(axisPen);
        drawAxes(painter, centre, axis.angle, r, QString::fromLatin1(axis.label));
    }
    painter.restore();
}

void DrawHelpers::drawLiveAxes(QPainter& painter, QRect rect, const QPalette& palette, PacketBuffer* buffer,
                               unsigned long position, bool withQrsAxis)
{
    QPoint centre;
    int r = 0;
    hexaxialFrame(painter, rect, centre, r);
    // A result of 0 counts as not found here. The returns up to the save below leave the painter
    // untouched, so they need no restore.
    const unsigned long last = EcgBufferHelpers::findPrevQrsPointer(buffer, position, 1500);
    if (last == 0)
        return;
    const unsigned long first = EcgBufferHelpers::findPrevQrsPointer(buffer, last, 1500);
    // A pair found across the record's end is no beat of this record.
    if (first == 0 || first >= last)
        return;
    const quint32 n = buffer->getBufferSize(first, last);
    if (n == 0)
        return;
    UBPpacket peak;
    // getPacket moves the position it is given, so it works on copies; last is still needed as the
    // end of the beat.
    unsigned long at = last;
    buffer->getPacket(peak, at);

    QVector<UBPpacket> beat;
    beat.reserve(static_cast<int>(n));
    unsigned long p = first;
    double maxAmp = 0;
    UBPpacket packet;
    for (quint32 i = 0; i < n; ++i) {
        buffer->getPacket(packet, p);
        beat.append(packet);
        maxAmp = std::max({maxAmp, std::fabs(static_cast<double>(packet.channels[0])),
                           std::fabs(static_cast<double>(packet.channels[5]))});
    }

    painter.save();
    QPen pen(palette.color(QPalette::Highlight));
    pen.setWidthF(0.5);
    painter.setPen(pen);
    drawAxisSet(painter, centre, r);
    if (withQrsAxis) {
        double angle = MirvanData::getAngleAVF(peak.channels[0] / 1000.0, peak.channels[5] / 1000.0);
        // Shown in the range up to 180 degrees, so 270 reads -90.
        if (angle > 180)
            angle -= 360;
        QPen green(Qt::green);
        green.setWidth(1);
        painter.setPen(green);
        drawAxes(painter, centre, angle, r + 1,
                 QString::number(angle, 'f', 0) + QStringLiteral("°") + QStringLiteral(" QRS"));
    }
    // An all-zero beat has no loop to scale.
    if (maxAmp > 0 && r > 0) {
        // Signal units per drawing unit: a peak of 1500 in a radius of 50 gives 30, so the largest
        // deflection on either channel just reaches the radius.
        const double scale = maxAmp / r;
        QPen magenta(Qt::magenta);
        magenta.setWidthF(0.5);
        painter.setPen(magenta);
        QPolygon loop;
        loop.reserve(beat.size() + 1);
        for (const UBPpacket& frame : beat)
            loop.append(QPoint(centre.x() + roundHalfUp(frame.channels[0] / scale),
                               centre.y() + roundHalfUp(frame.channels[5] / scale)));
        // Joins the last frame to the first, as a polyline does not close itself. The beat has at
        // least one frame here, because n was tested above.
        loop.append(loop.first());
        painter.drawPolyline(loop);
    }
    painter.restore();
}

void DrawHelpers::drawCardioCyclesPage(QPainter& painter, QRect rect, const ECGMetaData& meta, int cycleLength,
                                       PacketBuffer* buffer, unsigned long start, unsigned long count, int rate)
{
    // One cycle is all the page draws.
    PacketBuffer cycles(cycleLength > 0 ? static_cast<unsigned long>(cycleLength) : 0);
    unsigned long end = 0;
    EcgBufferHelpers::getCardioCyclesData(buffer, start, count, cycleLength, &cycles, end);

    // The twelve leads without respiration, which the cycle does not carry.
    const LeadSystemConversion conversion(ECGLeadSystems::Standard, false);
    const double gain = meta.getDeviceData().getGainMode();
    const double speed = meta.getDeviceData().getPaperSpeed();
    const int columnWidth = (rect.right() - rect.left() + 1) / 4;
    const int H = rect.bottom() - rect.top() + 1;
    for (int c = 0; c < 4; ++c) {
        // Four columns of leads, each with 18 mm on its left for the name and the pulse and a gap
        // on its right. With the rectangle starting at 0 and columns 50 wide, the second plot runs
        // from 68 to 97.
        const int x1 = rect.left() + 18 + c * columnWidth;
        const int x2 = rect.left() + columnWidth - 3 + c * columnWidth;
        const QList<DrawPlots::leadListItem> items = PrintChannelList::getCurrentPrintingChannelsFromDrawForPage(
            DrawPlots::DrawMode::Mode4x3, c, leadSystemOf(meta), conversion, true, false);
        if (items.isEmpty())
            return;
        const int rowHeight = H / items.size();
        // The middle of the row, rounded down the page: 41 high gives 21. It counts from the row's
        // own top, since each lead gets its own plot rectangle instead of sharing one.
        const int offset = rowHeight - rowHeight / 2;
        int y = rect.top() + 5;
        for (DrawPlots::leadListItem item : items) {
            item.baseline = offset;
            item.labelY = offset;
            const QRect row(QPoint(x1, y), QPoint(x2, y + rowHeight - 6));
            const QList<DrawPlots::leadListItem> one{item};
            drawChannelNames(painter, one, gain, row);
            drawPdfGrid(painter, row, 5);
            const double width = row.width();
            // Chosen so that drawChannelData takes about one frame per point, with a whole number
            // of points across the row. A row 30 wide at 500 frames a second and 25 mm/s holds 600
            // frames, which is 20 points per millimetre and a step of 500 / (20 * 25) = 1.
            const double packetsPerMm = std::ceil(width * rate / speed) / width;
            // Every row shows the cycle from its start.
            unsigned long position = 0;
            drawChannelData(painter, one, packetsPerMm, &cycles, position, end, meta, row, rate);
            y += rowHeight;
        }
    }
}

void DrawHelpers::drawSingleChannelLive(QPainter& painter, QRect rect, double scale, double step,
                                        PacketBuffer* buffer, UBPChannels::UBPChannelNames channel,
                                        bool withCalibration, int rate)
{
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(scale))
        return;
    const int width = rect.right() - rect.left() + 1;
    // One pixel column per point; the calibration pulse takes the first 20 columns. Nothing here
    // saves the painter, so the pen stays changed for the caller.
    const int columns = withCalibration ? width - 20 : width;
    const int firstColumn = withCalibration ? rect.left() + 20 : rect.left();
    if (columns <= 0)
        return;
    // Pixels per signal unit: a scale of 20 gives 0.05, which makes the pulse of 1000 units 50
    // pixels high.
    const double k = scale / 400;
    const int middle = rect.top() + (rect.bottom() - rect.top() + 1) / 2;
    const QPen grey(QColor(239, 239, 239), 1);
    painter.setPen(grey);
    const int left = rect.left();
    if (withCalibration) {
        const int hc = static_cast<int>(std::clamp(1000 * k, -1.0e6, 1.0e6));
        painter.drawLine(left, middle, left + 3, middle);
        painter.drawLine(left + 3, middle, left + 3, middle - hc);
        painter.drawLine(left + 3, middle - hc, left + 8, middle - hc);
        painter.drawLine(left + 8, middle - hc, left + 8, middle);
        painter.drawLine(left + 8, middle, left + 11, middle);
        painter.drawText(QPoint(left, middle + 20),
                         DrawPlots::getLeadChannelName(channel, LeadSystems::LeadSystem::Standart));
    }
    // The frames needed to fill the width: 300 columns at a step of 2.5 take 750. More than an int
    // holds cannot be passed to initPointer and ends the drawing.
    const double back = std::ceil(columns * step);
    if (back > std::numeric_limits<int>::max())
        return;
    double pos = buffer->initPointer(-static_cast<int>(back));
    int previousY = middle;
    bool marked = false;
    unsigned long lastBeatPos = 0;
    int lastBeatColumn = 0;
    const int charWidth = painter.fontMetrics().averageCharWidth();
    UBPpacket packet;
    for (int j = 0; j < columns; ++j) {
        const int x = firstColumn + j;
        // The read moves pos on by itself; nothing else in the loop does.
        if (buffer->getAveragePacket(packet, pos, step) != 0) {
            qDebug() << "error reading pos" << j;
            break;
        }
        const int y = middle - roundHalfUp(DrawPlots::getValueForChannel(packet, channel) * k);
        // Set again for each column, because a beat mark leaves the magenta pen behind.
        painter.setPen(grey);
        painter.drawLine(x - 1, previousY, x, y);
        previousY = y;
        if (packet.qrs) {
            QPen magenta(Qt::magenta);
            magenta.setWidthF(0.5);
            painter.setPen(magenta);
            painter.drawLine(x, rect.top(), x, rect.bottom());
            const unsigned long current = static_cast<unsigned long>(pos);
            if (marked) {
                // The distance in frames between two marks. Both positions are taken right after
                // the read of their column, so the offset cancels out: 400 frames at 500 a second
                // print as 0.80.
                const quint32 samples = buffer->getBufferSize(lastBeatPos, current);
                const int d = j - lastBeatColumn;
                // The interval is written from the midpoint between its two marks, and left out
                // where they stand too close for the text.
                if (d > 5 * charWidth && rate > 0)
                    painter.drawText(QPoint(firstColumn + j - d / 2, rect.bottom()),
                                     QStringLiteral("%1").arg(static_cast<double>(samples) / rate, 0, 'f', 2)
                                         + tr("с"));
            }
            marked = true;
            lastBeatPos = current;
            lastBeatColumn = j;
        }
    }
}
