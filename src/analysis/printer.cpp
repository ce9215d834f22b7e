#include "analysis/printer.h"

#include "analysis/mitannotationwriter.h"
#include "analysis/nint.h"

#include <algorithm>
#include <climits>
#include <string>

namespace mirvan {

namespace {

// The same slot also holds the all-lead intervals, read below as measurements[0].
constexpr std::size_t LEAD_I = 0;
constexpr std::size_t LEAD_AVR = 3;
// Place in the value table that the dump leaves out. It is a plain index, so a change in the order
// of VALUE_NAMES has to be followed here.
constexpr std::size_t INTDEF_PLACE = 25;
// Last argument of put for each beat mark; the opening note of an annotation file carries 0
// instead.
constexpr int BEAT_NUMBER = 127;

// An entry of a list, 0 beyond its end.
template <typename T>
T entry(const utils::dynamic_array<T>& list, long long index)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    return index >= 0 && static_cast<unsigned long long>(index) < list.size()
        ? list.data()[static_cast<std::size_t>(index)]
        : T {};
}

// Turns a negative count into 0, so that totals and loop bounds taken from it start at 0: -1 gives
// 0 and 5 stays 5.
int count_of(int n)
{
    return n > 0 ? n : 0;
}

void int_element(std::FILE* file, const char* name, int value)
{
    std::fprintf(file, "<%s>%d</%s>\n", name, value, name);
}

// %f writes six decimals, so 0.5 becomes 0.500000.
void double_element(std::FILE* file, const char* name, double value)
{
    std::fprintf(file, "<%s>%f</%s>\n", name, value, name);
}

// The tag is written even when n is 0 or less, which gives an empty element. With n = 3 and a list
// of two, the third value is 0.
void print_list_of_int_decorated(std::FILE* file, const char* name, const utils::dynamic_array<int>& list, int n)
{
    std::fprintf(file, "<%s>", name);
    for (int i = 0; i < n; ++i)
        std::fprintf(file, "<value>%d</value>", entry(list, i));
    std::fprintf(file, "</%s>\n", name);
}

void print_list_of_double_decorated(std::FILE* file, const char* name, const utils::dynamic_array<double>& list,
                                    int n)
{
    std::fprintf(file, "<%s>", name);
    for (int i = 0; i < n; ++i)
        std::fprintf(file, "<value>%f</value>", entry(list, i));
    std::fprintf(file, "</%s>\n", name);
}

// Each entry is mapped back by corrected_position first; a missing mark, stored as 0, still prints
// as 0.
void print_corrected_list_of_int_decorated(std::FILE* file, const char* name, const ECGData& data,
                                           const utils::dynamic_array<int>& list, int n)
{
    std::fprintf(file, "<%s>", name);
    for (int i = 0; i < n; ++i)
        std::fprintf(file, "<value>%d</value>", Printer::corrected_position(data, entry(list, i)));
    std::fprintf(file, "</%s>\n", name);
}

// Complexes listed by the result outputs: lead I's, or the all-lead count
// when lead I has none.
int listed_complexes(const MeasurementsByChannels& measurements)
{
    const int leadI = measurements.measurements[LEAD_I].PQRST_number;
    // The fallback applies only to a count of exactly 0; a negative one is kept and then becomes 0
    // in count_of.
    return count_of(leadI != 0 ? leadI : measurements.measurements[0].KolQRS);
}

// Mean of the non-zero entries among the first n; false when there is none.
bool non_zero_mean(const utils::dynamic_array<double>& list, int n, double& mean)
{
    // Zeros stand for values not measured and are left out of both sum and count: 0, 120 and 130
    // average to 125. When nothing is found mean is left unchanged, so the caller must check the
    // result first.
    double sum = 0;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const double value = entry(list, i);
        if (value != 0) {
            sum += value;
            ++count;
        }
    }
    if (count == 0)
        return false;
    mean = sum / count;
    return true;
}

} // namespace

Printer::Printer(Configuration& configuration, ProgramState& state, Log& log) noexcept
    : m_configuration(configuration)
    , m_state(state)
    , m_log(log)
{ }

// Takes off the front offset and scales the rest by koef: position 1100 with an offset of 100 and
// koef 2 gives 2000.
int Printer::corrected_position(const ECGData& data, int position) noexcept
{
    // 0 means no mark, and shifting it would turn it into a false position such as -100.
    if (position == 0)
        return 0;
    // Widened first so that the subtraction cannot overflow an int.
    const long long shifted = static_cast<long long>(position) - data.front_ecg_offset;
    // With koef 1 the result stays in whole numbers; it is clamped because the wide value may not
    // fit an int.
    if (data.koef == 1.0)
        return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, shifted)));
    return nint(static_cast<double>(shifted) * data.koef);
}

// --- Debug lines ---

void Printer::print_measurements(std::uint8_t lead, bool flag, const ECGData& data,
                                 MeasurementsByChannels& measurements)
{
    // The lead indexes the array directly, so a number out of range is turned away without output.
    if (lead >= ECGData::MAX_LEADS)
        return;
    const Measurements& m = measurements.measurements[lead];
    const int n = count_of(m.PQRST_number);
    const char* const name = data.record_name.c_str();
    m_log.debug("Printer::print_measurements: Результаты измерения амплитуд (п.50.101.2) %s channel_id: %u\n", name,
                static_cast<unsigned>(lead));

    // Pairs a printed label with a pointer into m. The tables copy no values and are used only
    // within this call.
    struct Labelled {
        const char* label;
        const utils::dynamic_array<double>* values;
    };
    const Labelled amplitudes[] = {
        { "aP", &m.aP }, { "aQ", &m.aQ }, { "aR", &m.aR }, { "aS", &m.aS }, { "as", &m.as },
        { "aT", &m.aT }, { "ST1", &m.aST1 }, { "ST2", &m.aST2 }, { "ST3", &m.aST3 }, { "ST4", &m.aST4 },
    };
    const Labelled durations[] = {
        { "dP", &m.dP }, { "PQ", &m.PQint }, { "QRS", &m.QRS }, { "QT", &m.QT },
        { "dQ", &m.dQ }, { "dR", &m.dR }, { "dS", &m.dS }, { "ds", &m.ds },
    };
    // Used in both modes; it takes the record name and the lead, in that order.
    const char* const durationsHeading =
        "Рrinter::print_measurements: результаты измерения интервалов и длительностей зубцов (п.50.101.3.1) %s "
        "channel_id: %u\n";

    // With flag set, the non-zero values of each beat are listed, amplitudes first and durations
    // after them. Without it each quantity gets one mean.
    if (flag) {
        for (int i = 0; i < n; ++i) {
            for (const Labelled& a : amplitudes) {
                const double value = entry(*a.values, i);
                if (value != 0)
                    m_log.debug("Printer::print_measurements: %s[%d] = %f мкВ\n", a.label, i, value);
            }
            // The blank line goes straight to stdout and not through the log, so it has a level
            // check of its own.
            if (m_log.error_enabled())
                std::printf("\n");
        }
        m_log.debug(durationsHeading, name, static_cast<unsigned>(lead));
        for (int i = 0; i < n; ++i) {
            m_log.debug("Printer::print_measurements: PQRST_id: %d\n", i);
            for (const Labelled& d : durations) {
                const double value = entry(*d.values, i);
                if (value != 0)
                    m_log.debug("Printer::print_measurements: %s[%d] = %f мс\n", d.label, i, value);
            }
            if (m_log.error_enabled())
                std::printf("\n");
        }
        return;
    }

    // The listing of means has its own labels and order, with the four ST points ahead of aT.
    const Labelled meanAmplitudes[] = {
        { "aP", &m.aP }, { "aQ", &m.aQ }, { "aR", &m.aR }, { "aS", &m.aS }, { "as", &m.as },
        { "aST 20", &m.aST1 }, { "aST 40", &m.aST2 }, { "aST 60", &m.aST3 }, { "aST 80", &m.aST4 },
        { "aT", &m.aT },
    };
    double mean = 0;
    for (const Labelled& a : meanAmplitudes) {
        // mean is shared by both loops and is read only after non_zero_mean has set it. A quantity
        // with no value in the lead gives no line.
        if (non_zero_mean(*a.values, n, mean))
            m_log.debug("Printer::print_measurements: %s = %f мкВ\n", a.label, mean);
    }
    m_log.debug(durationsHeading, name, static_cast<unsigned>(lead));
    for (const Labelled& d : durations) {
        if (!non_zero_mean(*d.values, n, mean))
            continue;
        // Recognised by address, because this is the one line with a note after the unit.
        if (d.values == &m.PQint)
            m_log.debug("Printer::print_measurements: PQ = %f мс\tот P0 до N\n", mean);
        else
            m_log.debug("Printer::print_measurements: %s = %f мс\n", d.label, mean);
    }
}

// Lists the values beat by beat, not their means, and only in verbose mode.
void Printer::print_measurements(std::uint8_t lead, const ECGData& data, MeasurementsByChannels& measurements)
{
    if (m_configuration.verbose != 0)
        print_measurements(lead, true, data, measurements);
}

void Printer::print_global_variables(const ECGData& data, MeasurementsByChannels& measurements)
{
    const Measurements& all = measurements.measurements[0];
    if (m_log.error_enabled())
        std::printf("\n");
    m_log.debug("Printer::print_global_variables: Result of measure global intervals: %s\n", data.record_name.c_str());

    // One row per interval kind. line must take an int, a double and two ints in that order,
    // because the loop below passes the same four arguments for each row, the end lead before the
    // start lead.
    struct Interval {
        const char* heading;
        int count;
        const char* line;
        const utils::dynamic_array<double>* values;
        const utils::dynamic_array<int>* endLead;
        const utils::dynamic_array<int>* startLead;
    };
    const Interval intervals[] = {
        { "Printer::print_global_variables: Found global intervals of P: (%d)\n", all.KolG_P,
          "GdP[%d] = %f %d(ieP) - %d(inP)\n", &all.GdP, &all.ieP, &all.inP },
        { "Printer::print_global_variables: Found global intervals of PQ: (%d)\n", all.KolG_PQ,
          "GdPQ[%d] = %f %d(inQRS) - %d(inP)\n", &all.GdPQ, &all.inQRS, &all.inP },
        { "Printer::print_global_variables: Found global intervals of QRS: (%d)\n", all.KolG_QRS,
          "GdQRS[%d] = %f %d(ieQRS) - %d(inQRS)\n", &all.GdQRS, &all.ieQRS, &all.inQRS },
        { "Printer::print_global_variables: Found global intervals of QT: (%d)\n", all.KolG_QT,
          "GdQT[%d] = %f %d(ieT) - %d(inQRS)\n", &all.GdQT, &all.ieT, &all.inQRS },
    };
    for (const Interval& interval : intervals) {
        m_log.debug(interval.heading, interval.count);
        // Runs over the number of complexes and not over the interval's own count, which is only
        // printed. A beat without the interval leaves a zero in between, so with 5 complexes and 4
        // intervals the last interval may sit in the fifth entry.
        for (int i = 0; i < count_of(all.KolQRS); ++i) {
            const double value = entry(*interval.values, i);
            if (value != 0)
                m_log.debug(interval.line, i, value, entry(*interval.endLead, i), entry(*interval.startLead, i));
        }
    }
}

// --- Result listing and result file ---

void Printer::print_result_info(const ECGData& data, const MeasurementsByChannels& measurements)
{
    // 1 selects the console and 2 the file; with another value nothing is printed.
    if (m_configuration.result_output == 1)
        print_result_into_console(data, measurements);
    else if (m_configuration.result_output == 2)
        print_result_into_file(data, measurements);
}

void Printer::print_result_into_console(const ECGData& data, const MeasurementsByChannels& measurements)
{
    const Measurements& all = measurements.measurements[0];
    std::printf("%s\n", data.record_name.c_str());
    const int count = listed_complexes(measurements);
    for (int i = 0; i < count; ++i)
        std::printf("GdP[%d]:%d, GdPQ[%d]:%d, GdQRS[%d]:%d, GdQT[%d]:%d\n", i, truncate(entry(all.GdP, i)), i,
                    truncate(entry(all.GdPQ, i)), i, truncate(entry(all.GdQRS, i)), i,
                    truncate(entry(all.GdQT, i)));
    // The formats and the choice of dQ, dR or dS below both go by f, so their orders must match.
    const char* const formats[] = { "dQ[%u]:%d ", "dR[%u]:%d ", "dS[%u]:%d " };
    for (std::size_t f = 0; f < 3; ++f) {
        for (unsigned lead = 0; lead < data.lead_count(); ++lead) {
            const Measurements& m = measurements.measurements[lead];
            const utils::dynamic_array<double>& values = f == 0 ? m.dQ : f == 1 ? m.dR : m.dS;
            // The value shown is that of the second complex, index 1; a list with fewer than two
            // entries gives 0.
            std::printf(formats[f], lead, truncate(entry(values, 1)));
        }
        std::printf("\n");
    }
}

void Printer::print_result_into_file(const ECGData& data, const MeasurementsByChannels& measurements)
{
    const char* const path = m_configuration.result_file_name.c_str();
    // Mode w empties a file, so it is used only when the file could not be opened for reading. The
    // output itself is appended, and the results of several calls collect in one file.
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        file = std::fopen(path, "w");
    if (file != nullptr)
        std::fclose(file);
    file = std::fopen(path, "a");
    if (file == nullptr) {
        m_state.report(StateCode::FILE_ERROR, "Printer::print_result_into_file: Failed to open output file '%s' for writing",
                       path);
        return;
    }

    const Measurements& all = measurements.measurements[0];
    // 0 writes all sections, 1 the global intervals, 2 the intervals and the dQ, dR and dS line, 3
    // the amplitudes. Another value leaves only the record name and an empty line.
    const int sections = m_configuration.result_sections;
    const int count = listed_complexes(measurements);
    const unsigned leads = data.lead_count();
    std::fprintf(file, "%s\n", data.record_name.c_str());
    if (sections == 0 || sections == 1 || sections == 2) {
        for (int i = 0; i < count; ++i)
            std::fprintf(file, "%d,%d,%d,%d\n", truncate(entry(all.GdP, i)), truncate(entry(all.GdPQ, i)),
                         truncate(entry(all.GdQRS, i)), truncate(entry(all.GdQT, i)));
    }
    if (sections == 0 || sections == 2) {
        // One line holds dQ for the leads, then dR, then dS. With 12 leads that is 36 numbers, and
        // the last one is followed by a comma too.
        for (int f = 0; f < 3; ++f) {
            for (unsigned lead = 0; lead < leads; ++lead) {
                const Measurements& m = measurements.measurements[lead];
                std::fprintf(file, "%d,", truncate(entry(f == 0 ? m.dQ : f == 1 ? m.dR : m.dS, 1)));
            }
        }
        std::fprintf(file, "\n");
    }
    if (sections == 0 || sections == 3) {
        // The count comes first, so that a reader can split what follows, ordered by amplitude,
        // lead and complex. With 12 leads and 5 complexes that is 10 * 12 * 5 = 600 values.
        std::fprintf(file, "%d,", count);
        using Values = utils::dynamic_array<double> Measurements::*;
        // Pointers to members let one loop pick the same list from each lead. Their order is the
        // column order of the file.
        const Values amplitudes[] = { &Measurements::aP,   &Measurements::aQ,   &Measurements::aR,
                                      &Measurements::aS,   &Measurements::aJ,   &Measurements::aST1,
                                      &Measurements::aST2, &Measurements::aST3, &Measurements::aST4,
                                      &Measurements::aT };
        for (const Values values : amplitudes) {
            for (unsigned lead = 0; lead < leads; ++lead) {
                for (int i = 0; i < count; ++i)
                    std::fprintf(file, "%d,", truncate(entry(measurements.measurements[lead].*values, i)));
            }
        }
    }
    // Ends the amplitude line, or leaves an empty line after the record when that section is not
    // written.
    std::fprintf(file, "\n");
    // ferror has to be asked before fclose, as the stream is gone afterwards. fclose stands first
    // in the test so that it runs even after a write error, and it can fail itself while flushing.
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written)
        m_state.report(StateCode::FILE_ERROR, "Printer::print_result_into_file: Failed to write output file '%s'", path);
}

void Printer::print_result_line(const ECGData& data, const ECGAnalyzeResult& result)
{
    // A relative name, so the file lands in the working directory.
    const char* const path = "Result.txt";
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        file = std::fopen(path, "w");
    if (file != nullptr)
        std::fclose(file);
    file = std::fopen(path, "a");
    if (file == nullptr) {
        m_state.report(StateCode::FILE_ERROR,
                       "Printer::print_result_into_file: Failed to open output file 'Result.txt' for writing");
        return;
    }
    std::fprintf(file, "%s       ", data.record_name.c_str());
    // Bits 1 to 31 are written as two-digit numbers without a separator: bits 1, 5 and 12 give
    // 010512. Bit 0 is not written, so a result with that bit alone leaves just the name.
    for (std::size_t code = 1; code < 32; ++code) {
        if ((result.diagnoses >> code) & 1u)
            std::fprintf(file, "%02zu", code);
    }
    std::fprintf(file, "\n");
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written)
        m_state.report(StateCode::FILE_ERROR, "Printer::print_result_into_file: Failed to write output file 'Result.txt'");
}

// --- Dump ---

void Printer::dump_begin(std::FILE* file, const ECGData& data, const MeasurementsByChannels& /*measurements*/)
{
    std::fprintf(file, "---DUMP DATAIZMER---\n");
    std::fprintf(file, "<ecg_params>\n");
    double_element(file, "frequency", data.frequency);
    // Only the amplification of the first lead is written.
    double_element(file, "amplification", data.amplification[0]);
    double_element(file, "koef", data.koef);
    int_element(file, "front_ecg_offset", data.front_ecg_offset);
    std::fprintf(file, "</ecg_params>\n");
}

// With console set, the three angles are added and GdQTc is printed at its full length; the file
// form leaves the angles out and stops at KolG_QT values.
void Printer::dump_measurements(std::FILE* file, const ECGData& data, const MeasurementsByChannels& measurements,
                                bool console)
{
    const Measurements& all = measurements.measurements[0];
    std::fprintf(file, "<global>\n");
    int_element(file, "flag_QTc", all.flag_QTc);
    int_element(file, "KolG_P", all.KolG_P);
    // Each global list is cut at the count of its own interval kind, and the lead lists further
    // down follow the same counts. A negative count gives an empty element.
    print_list_of_double_decorated(file, "GdP", all.GdP, all.KolG_P);
    int_element(file, "KolG_PQ", all.KolG_PQ);
    print_list_of_double_decorated(file, "GdPQ", all.GdPQ, all.KolG_PQ);
    int_element(file, "KolG_QRS", all.KolG_QRS);
    print_list_of_double_decorated(file, "GdQRS", all.GdQRS, all.KolG_QRS);
    int_element(file, "KolG_QT", all.KolG_QT);
    print_list_of_double_decorated(file, "GdQT", all.GdQT, all.KolG_QT);
    int_element(file, "KolQRS", all.KolQRS);
    if (console) {
        int_element(file, "angle_P", truncate(measurements.angle_P));
        int_element(file, "angle_QRS", truncate(measurements.angle_QRS));
        int_element(file, "angle_T", truncate(measurements.angle_T));
    }
    print_list_of_double_decorated(file, "GRR", all.GRR, all.KolQRS);
    print_list_of_double_decorated(file, "GdQTc", all.GdQTc,
                                   console ? static_cast<int>(all.GdQTc.size()) : all.KolG_QT);
    print_list_of_int_decorated(file, "inP", all.inP, all.KolG_P);
    print_list_of_int_decorated(file, "ieP", all.ieP, all.KolG_P);
    print_list_of_int_decorated(file, "inQRS", all.inQRS, all.KolG_QRS);
    print_list_of_int_decorated(file, "ieQRS", all.ieQRS, all.KolG_QRS);
    print_list_of_int_decorated(file, "ieT", all.ieT, all.KolG_QT);
    int_element(file, "n_ext", all.n_ext);
    print_list_of_int_decorated(file, "ext_t", all.ext_t, all.n_ext);
    std::fprintf(file, "</global>\n");

    // Runs over the whole array and not up to lead_count, so each dump has the same number of
    // channel elements.
    for (unsigned lead = 0; lead < ECGData::MAX_LEADS; ++lead) {
        const Measurements& m = measurements.measurements[lead];
        const int n = count_of(m.PQRST_number);
        std::fprintf(file, "<channel num=%d>\n", static_cast<int>(lead));
        int_element(file, "PQRST_number", m.PQRST_number);
        int_element(file, "KolG_P", m.KolG_P);
        int_element(file, "KolG_PQ", m.KolG_PQ);
        int_element(file, "KolG_QRS", m.KolG_QRS);
        int_element(file, "KolG_QT", m.KolG_QT);
        int_element(file, "KolQRS", m.KolQRS);
        // Names and lists are matched by k alone. Marks are sample positions and are mapped back,
        // while the measured values below are written as they are.
        for (std::size_t k = 0; k < Measurements::MARK_KINDS; ++k)
            print_corrected_list_of_int_decorated(file, Measurements::MARK_NAMES[k], data, m.mark(k),
                                                  n);
        for (std::size_t p = 0; p < Measurements::VALUE_COUNT; ++p) {
            if (p == INTDEF_PLACE)
                continue;
            // QTc is recognised by its address and written at full length; the other lists stop at
            // the lead's beat count.
            const utils::dynamic_array<double>& values = m.value(p);
            print_list_of_double_decorated(file, Measurements::VALUE_NAMES[p], values,
                                           &values == &m.QTc ? static_cast<int>(values.size()) : n);
        }
        std::fprintf(file, "</channel>\n");
    }
}

void Printer::dump_analyze_result(std::FILE* file, const ECGAnalyzeResult& result)
{
    // The loop tests 31 bits, so the narrow type cannot overflow.
    std::uint8_t found = 0;
    std::fprintf(file, "<diag>");
    // Bits 0 to 30 are listed here, a different range from print_result_line. Bits 0 and 7 give
    // the values 00 and 07 and a diagnoses_found of 2.
    for (int code = 0; code <= 30; ++code) {
        if ((result.diagnoses >> code) & 1u) {
            std::fprintf(file, "<value>%02d</value>", code);
            ++found;
        }
    }
    std::fprintf(file, "</diag>\n");
    int_element(file, "diagnoses_found", found);
}

void Printer::dump_end(std::FILE* file)
{
    std::fprintf(file, "---DUMP END---\n");
}

void Printer::dump_to_console_begin(const ECGData& data, const MeasurementsByChannels& measurements)
{
    dump_begin(stdout, data, measurements);
}

void Printer::dump_to_console_measurements(const ECGData& data, const MeasurementsByChannels& measurements)
{
    dump_measurements(stdout, data, measurements, true);
}

void Printer::dump_to_console_analyze_result(const ECGAnalyzeResult& result)
{
    dump_analyze_result(stdout, result);
}

void Printer::dump_to_console_end()
{
    dump_end(stdout);
}

// Writes to a stream the caller has opened. The single dump_to_file steps do not close it, which
// lets dump_to_file check for errors once at the end.
void Printer::dump_to_file_begin(std::FILE* file, const ECGData& data, const MeasurementsByChannels& measurements)
{
    dump_begin(file, data, measurements);
}

void Printer::dump_to_file_measurements(std::FILE* file, const ECGData& data,
                                        const MeasurementsByChannels& measurements)
{
    dump_measurements(file, data, measurements, false);
}

void Printer::dump_to_file_analyze_result(std::FILE* file, const ECGAnalyzeResult& result)
{
    dump_analyze_result(file, result);
}

void Printer::dump_to_file_end(std::FILE* file)
{
    dump_end(file);
}

void Printer::dump_to_console(const ECGData& data, const MeasurementsByChannels& measurements,
                              const ECGAnalyzeResult& result)
{
    // The order is fixed: the first and last steps write the marker lines that enclose the dump.
    dump_to_console_begin(data, measurements);
    dump_to_console_measurements(data, measurements);
    dump_to_console_analyze_result(result);
    dump_to_console_end();
}

void Printer::dump_to_file(const ECGData& data, const MeasurementsByChannels& measurements,
                           const ECGAnalyzeResult& result)
{
    const char* const path = m_configuration.dump_file_name.c_str();
    // Mode w starts afresh on each call, so the file holds the last dump only, unlike the appended
    // result file.
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        m_state.report(StateCode::FILE_ERROR,
                       "Printer::print_result_into_file: Failed to open output XML file '%s' for writing", path);
        return;
    }
    dump_to_file_begin(file, data, measurements);
    dump_to_file_measurements(file, data, measurements);
    dump_to_file_analyze_result(file, result);
    dump_to_file_end(file);
    // The steps above do not check their writes; the error flag of the stream keeps any failure
    // until here.
    const bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0 || !written)
        m_state.report(StateCode::FILE_ERROR, "Printer::print_result_into_file: Failed to write output XML file '%s'",
                       path);
}

// --- Annotation files ---

namespace {

// A record named rec with annotator atr gives rec.atr. A null annotator counts as empty and leaves
// the name with its closing dot.
std::string annotation_path(const ECGData& data, const char* annotator)
{
    return std::string(data.record_name.c_str()) + "." + (annotator != nullptr ? annotator : "");
}

// Writes an annotation file: the opening note, then what put_marks writes.
template <typename PutMarks>
void write_annotation(ProgramState& state, const std::string& path, PutMarks put_marks)
{
    // writer lives only in this call, so put_marks may use it but must not keep it. When the file
    // cannot be opened, put_marks is not run.
    MitAnnotationWriter writer;
    if (!writer.open(path.c_str())) {
        state.report(StateCode::FILE_ERROR, "Printer::print_annotation: Failed to open annotation file '%s' for writing",
                     path.c_str());
        return;
    }
    // The note at time 0 precedes the beat marks, which follow in the order they are put; nothing
    // here sorts them.
    writer.put(0, MitAnnotationWriter::NOTE, 0, 0, 0);
    put_marks(writer);
    if (!writer.close())
        state.report(StateCode::FILE_ERROR, "Printer::print_annotation: Failed to write annotation file '%s'",
                     path.c_str());
}

} // namespace

void Printer::print_annotation(const ECGData& data, const char* annotator)
{
    // The lambda takes its context by reference, which holds because write_annotation calls it
    // before returning.
    write_annotation(m_state, annotation_path(data, annotator), [&](MitAnnotationWriter& writer) {
        // A point beyond the end of the list still gives an annotation, at position 0.
        for (int i = 0; i < data.fiducial_points_number; ++i)
            writer.put(corrected_position(data, entry(data.fiducial_points_time, i)), MitAnnotationWriter::NORMAL, 0,
                       0, BEAT_NUMBER);
    });
}

void Printer::print_additional_annotation(const ECGAnnotation& /*annotation*/, const ECGData& data,
                                          MeasurementsByChannels& measurements, const char* annotator)
{
    write_annotation(m_state, annotation_path(data, annotator), [&](MitAnnotationWriter& writer) {
        // The marks come from index 3 while the number of complexes comes from lead I, so entry
        // fills in zeros where the mark lists are shorter.
        const Measurements& marks = measurements.measurements[LEAD_AVR];
        for (int i = 0; i < measurements.measurements[LEAD_I].PQRST_number; ++i) {
            // Each complex gives two annotations, a beat at N and a waveform end at J, so 5
            // complexes add 10 after the note.
            writer.put(corrected_position(data, entry(marks.N, i)), MitAnnotationWriter::NORMAL, 0, 0, BEAT_NUMBER);
            writer.put(corrected_position(data, entry(marks.J, i)), MitAnnotationWriter::WFOFF, 0, 0, BEAT_NUMBER);
        }
    });
}

} // namespace mirvan
