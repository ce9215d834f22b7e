#pragma once

#include "analysis/configuration.h"
#include "analysis/ecganalyzeresult.h"
#include "analysis/ecgannotation.h"
#include "analysis/ecgdata.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/programstate.h"

#include <cstdint>
#include <cstdio>

namespace mirvan {

// The developer's view of a run: debug lines of one lead and of the all-lead
// intervals, a result listing on standard output or in the result file, an
// XML-like dump of every record, a one-line summary in "Result.txt" and MIT
// annotation files of the beats and of the N and J marks. The pipeline never
// calls it. Failures to open a file set FILE_ERROR with a text.
//
// Marks are printed as sample numbers of the caller's signal: 0 stays 0,
// otherwise the padding is taken off and, when koef is not 1, the value is
// scaled by koef and rounded half away from zero.
class Printer
{
public:
    Printer(Configuration& configuration, ProgramState& state, Log& log) noexcept;

    // Debug lines of one lead: per complex when flag is true, means otherwise.
    void print_measurements(std::uint8_t lead, bool flag, const ECGData& data, MeasurementsByChannels& measurements);
    // The per-complex lines when verbose is not 0; nothing otherwise.
    void print_measurements(std::uint8_t lead, const ECGData& data, MeasurementsByChannels& measurements);
    // Debug lines of the all-lead intervals with the leads that bound them.
    void print_global_variables(const ECGData& data, MeasurementsByChannels& measurements);

    // result_output 1: the console listing, 2: the result file, else nothing.
    void print_result_info(const ECGData& data, const MeasurementsByChannels& measurements);
    void print_result_into_console(const ECGData& data, const MeasurementsByChannels& measurements);
    // Appends the sections chosen by result_sections to result_file_name.
    void print_result_into_file(const ECGData& data, const MeasurementsByChannels& measurements);

    // The dump on standard output (with the axis angles) or in dump_file_name.
    void dump_to_console(const ECGData& data, const MeasurementsByChannels& measurements,
                         const ECGAnalyzeResult& result);
    void dump_to_file(const ECGData& data, const MeasurementsByChannels& measurements,
                      const ECGAnalyzeResult& result);
    void dump_to_console_begin(const ECGData& data, const MeasurementsByChannels& measurements);
    void dump_to_console_measurements(const ECGData& data, const MeasurementsByChannels& measurements);
    void dump_to_console_analyze_result(const ECGAnalyzeResult& result);
    void dump_to_console_end();
    void dump_to_file_begin(std::FILE* file, const ECGData& data, const MeasurementsByChannels& measurements);
    void dump_to_file_measurements(std::FILE* file, const ECGData& data, const MeasurementsByChannels& measurements);
    void dump_to_file_analyze_result(std::FILE* file, const ECGAnalyzeResult& result);
    void dump_to_file_end(std::FILE* file);

    // Appends "<record name>       " and the found codes ("%02zu" each) to
    // "Result.txt" in the working folder.
    void print_result_line(const ECGData& data, const ECGAnalyzeResult& result);

    // "<record name>.<annotator>": a NOTE at 0, then every beat as NORMAL
    // with number 127.
    void print_annotation(const ECGData& data, const char* annotator);
    // The same file form: a NOTE, then for every complex of lead I the N mark
    // (NORMAL) and the J mark (WFOFF) of lead aVR.
    void print_additional_annotation(const ECGAnnotation& annotation, const ECGData& data,
                                     MeasurementsByChannels& measurements, const char* annotator);

    // A mark position as a sample number of the caller's signal.
    static int corrected_position(const ECGData& data, int position) noexcept;

private:
    void dump_begin(std::FILE* file, const ECGData& data, const MeasurementsByChannels& measurements);
    void dump_measurements(std::FILE* file, const ECGData& data, const MeasurementsByChannels& measurements,
                           bool console);
    void dump_analyze_result(std::FILE* file, const ECGAnalyzeResult& result);
    void dump_end(std::FILE* file);

    Configuration& m_configuration;
    ProgramState& m_state;
    Log& m_log;
};

} // namespace mirvan
