#pragma once

namespace QtCharts {
class QValueAxis;
} // namespace QtCharts

namespace chartpaperaxis {

// Styles `axis` of a chart graph as ECG paper in millimetres: orange grid
// lines, a bold one every 5 mm and a thin one every millimetre between them,
// no labels and no title.
void styleAsPaper(QtCharts::QValueAxis* axis);

} // namespace chartpaperaxis
