#pragma once

namespace mirvan {

// The annotation argument of Printer::print_additional_annotation; the
// printer takes its marks from the measurements, so it carries nothing.
struct ECGAnnotation
{ };

} // namespace mirvan
