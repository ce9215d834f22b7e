#pragma once

#include "analysis/configuration.h"
#include "analysis/ecganalyzer.h"
#include "analysis/ecganalyzeresult.h"
#include "analysis/ecgdata.h"
#include "analysis/ecgdatapreparer.h"
#include "analysis/ecgdatareader.h"
#include "analysis/filter.h"
#include "analysis/log.h"
#include "analysis/measurementsbychannels.h"
#include "analysis/measurer.h"
#include "analysis/mirvanresult.h"
#include "analysis/printer.h"
#include "analysis/programstate.h"

#include <functional>
#include <utility>

namespace mirvan {

// The pipeline object of one call: the run state, the settings and one
// instance of each worker, built in this order and destroyed in reverse.
class Mirvan
{
public:
    Mirvan() noexcept;
    Mirvan(const Mirvan&) = delete;
    Mirvan& operator=(const Mirvan&) = delete;

    // Runs every stage in its fixed order on the caller's leads and, when all
    // succeeded, fills the result. Failures are left in the run state; a
    // second start after a failure only prints the state. May throw
    // std::bad_alloc when the result's vectors cannot grow; the result is
    // then as it was.
    void start(MirvanResult& result, int sampling_rate, int gain, unsigned char leads_number,
               int samples_number, const int* const* leads);

    ProgramState get_state() const noexcept { return m_state; }

    // Seam for measuring the stages: called after each numbered step of a run
    // (5 to 21, the numbers in run()) with the step's number.
    using StepObserver = void (*)(int step, void* context);
    void set_step_observer(StepObserver observer, void* context) noexcept
    {
        m_stepObserver = observer;
        m_stepObserverContext = context;
    }
    // Seam for tests of the driver: called after each numbered step with the
    // run's records, which it may change.
    using RecordObserver = std::function<void(int step, ECGData& data, MeasurementsByChannels& measurements)>;
    void set_record_observer(RecordObserver observer) { m_recordObserver = std::move(observer); }
    Configuration& configuration() noexcept { return m_configuration; }

private:
    // The run itself, on records created by start.
    void run(MirvanResult& result, int sampling_rate, int gain, unsigned char leads_number, int samples_number,
             const int* const* leads, ECGData& data, MeasurementsByChannels& measurements,
             ECGAnalyzeResult& analysis);

    // Ends a numbered step: the observers, then the memory check. True when
    // the run stops here.
    bool step_ended(int step) noexcept
    {
        step_done(step);
        stop_on_memory_failure(step);
        return m_state.is_not_default_state();
    }
    // An allocation that failed since the run began ends it with
    // MEMORY_ERROR naming the step, over any failure that followed from it;
    // a stage's own memory report is kept.
    void stop_on_memory_failure(int step) noexcept;

    void step_done(int step) const noexcept
    {
        if (m_stepObserver != nullptr)
            m_stepObserver(step, m_stepObserverContext);
        if (m_recordObserver && m_runData != nullptr && m_runMeasurements != nullptr)
            m_recordObserver(step, *m_runData, *m_runMeasurements);
    }

    ProgramState m_state;
    Configuration m_configuration;
    Log m_log;
    ECGDataReader m_reader;
    ECGDataPreparer m_preparer;
    Filter m_filter;
    Measurer m_measurer;
    Printer m_printer;
    ECGAnalyzer m_analyzer;
    StepObserver m_stepObserver = nullptr;
    void* m_stepObserverContext = nullptr;
    RecordObserver m_recordObserver;
    // The records of the run in progress, for the record observer.
    ECGData* m_runData = nullptr;
    MeasurementsByChannels* m_runMeasurements = nullptr;
    // Failed allocations of this thread when the run began.
    std::size_t m_failedAllocations = 0;
};

// Copies the outcome of a successful run into the result: the blocks of the
// leads 0 to leads_number - 1, the all-lead block of lead 0, the axis angles,
// the diagnosis codes (appended) and the axis class. Every read of a run's
// array goes through its bounds check. Either the whole copy is made or,
// when a vector cannot grow (std::bad_alloc), the result is left as it was.
void copy_result(MirvanResult& result, const ECGData& data, const MeasurementsByChannels& measurements,
                 const ECGAnalyzeResult& analysis);

} // namespace mirvan
