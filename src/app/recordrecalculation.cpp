/*
 * Turns the record's raw leads into centred integer buffers, hands them to the mirvan library in
 * one call and, on code 0, copies each kind of finding into the editor. run() does this work and
 * shows nothing to the user; recalculate() wraps it and turns a failed outcome into a warning
 * worded by failureText(). The outcome carries the code and text between them, so a caller can
 * tell an empty record from a refused analysis.
 */
#include "app/recordrecalculation.h"

#include "analysis/mirvanmain.h"
#include "analysis/mirvanresult.h"
#include "analysis/qt/mirvanlibutilities.h"
#include "app/mainwindowprompts.h"
#include "model/ecgdocument.h"
#include "session/ecgdocumenteditor.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// A lead's samples less their mean (rounded to the nearest unit): the library
// refuses any sample beyond its plausibility limit, and a lead's offset alone
// may reach it.
std::vector<int> centredLead(const std::vector<short>& raw, int count)
{
    // The count must not exceed the size of raw, as the loops index without a check; run() ensures
    // this by passing the shortest lead's length.
    std::vector<int> lead(static_cast<std::size_t>(count));
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += raw[static_cast<std::size_t>(i)];
    const double mean = count > 0 ? static_cast<double>(sum) / count : 0.0;
    // The cast truncates toward zero, so the half is added away from zero first: a mean of 2.6
    // gives 3.1 and then 3, and -2.6 gives -3.1 and then -3.
    const int offset = static_cast<int>(mean < 0 ? mean - 0.5 : mean + 0.5);
    for (int i = 0; i < count; ++i)
        lead[static_cast<std::size_t>(i)] = static_cast<int>(raw[static_cast<std::size_t>(i)]) - offset;
    return lead;
}

} // namespace

RecordRecalculation::Outcome RecordRecalculation::run(ECGDocumentEditor& editor)
{
    Outcome outcome;
    if (editor.isEmpty())
        return outcome;

    const ECGDocument record = *editor.currentDocument();
    const RecordedSampleArray& samples = record.constSampleArray();
    const QList<ECGChannelNames>& leads = mirvanlibutilities::_standardLeads;

    int samplesPerLead = INT_MAX;
    for (ECGChannelNames lead : leads)
        samplesPerLead = std::min(samplesPerLead, static_cast<int>(samples.ReadECGRawChannel(lead).size()));
    // INT_MAX survives only when the list of leads is empty; a lead without samples already gives
    // 0, and the analysis is still called.
    if (samplesPerLead == INT_MAX)
        samplesPerLead = 0;

    mirvan::MirvanResult result;
    std::pair<int, std::string> state;
    {
        // The pointers lead into these buffers, so data has to live until the call returns; the
        // block then frees the copies before the findings are written.
        std::vector<std::vector<int>> data;
        data.reserve(static_cast<std::size_t>(leads.size()));
        std::vector<const int*> pointers;
        for (ECGChannelNames lead : leads) {
            data.push_back(centredLead(samples.ReadECGRawChannel(lead), samplesPerLead));
            pointers.push_back(data.back().data());
        }
        state = mirvan::measure_and_analyze(result, editor.documentSamplingFrequency(), AnalysisGain,
                                            static_cast<unsigned char>(LeadCount), samplesPerLead,
                                            pointers.data());
    }
    outcome.analysed = true;
    outcome.code = state.first;
    outcome.text = QString::fromStdString(state.second);
    if (outcome.code != 0) {
        qDebug().noquote() << "recalculation not applied, analysis code" << outcome.code << outcome.text;
        return outcome;
    }

    editor.setComplexParameters(mirvanlibutilities::getEcgComplexParameters(result));
    editor.setGlobalMarkEntries(mirvanlibutilities::getGlobalMarks(result, true, true), true, true);
    editor.setLocalMarkEntries(mirvanlibutilities::getLocalMarks(result, true, true), true, true);
    const int qrsCount = mirvanlibutilities::getGlobalNumQRS(result);
    // The same count goes in as both AUTO and USER, so a recalculation replaces a count the user
    // had set.
    editor.setGlobalNumQRS(ECGParameterSource::AUTO, qrsCount);
    editor.setGlobalNumQRS(ECGParameterSource::USER, qrsCount);
    editor.setAutoGlobalEcgParameters(mirvanlibutilities::getAutoGlobalECGParameters(result));
    editor.setInterpretationCodes(mirvanlibutilities::getDiagnoses(result));
    const QMap<ECGChannelNames, int> rCounts = mirvanlibutilities::getLocalNumR(result);
    for (auto it = rCounts.cbegin(); it != rCounts.cend(); ++it) {
        editor.setNumR(ECGParameterSource::AUTO, it.key(), it.value());
        editor.setNumR(ECGParameterSource::USER, it.key(), it.value());
    }
    return outcome;
}

QString RecordRecalculation::failureText(const Outcome& outcome)
{
    // The text is substituted last, so a percent sign in it is not taken for a placeholder.
    return QCoreApplication::translate("RecordRecalculation", "Анализ не выполнен (код %1): %2")
        .arg(outcome.code)
        .arg(outcome.text);
}

RecordRecalculation::Outcome RecordRecalculation::recalculate(
    ECGDocumentEditor& editor, MainWindowPrompts& prompts, QWidget* window)
{
    const Outcome outcome = run(editor);
    // An empty record passes without a warning, since analysed stays false.
    if (outcome.analysed && !outcome.applied())
        prompts.warning(window, QCoreApplication::translate("RecordRecalculation", "Ошибка"), failureText(outcome));
    return outcome;
}
