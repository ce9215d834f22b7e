/*
 * Checks the view model that shows a record's heart rate, RR intervals, respiration rate and three
 * axis angles, and that lets the angles and the respiration rate be set. The values come from a
 * small record with marked beats and stored parameters. A setter writes to the editor, whose
 * change makes the view model announce all ten values in a fixed order, whichever of them changed.
 * An angle that does not fit 16 bits after its fraction is cut must leave the record alone and log
 * one line.
 */
#include "viewmodels/ecgglobalparametersvm.h"

#include "model/recordedsamplearray.h"
#include "support/logcapture.h"
#include "support/recordviewmodeltesting.h"

#include <QSignalSpy>
#include <QVector>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// The order of announcement. There is no signal for one value alone: every change of the record
// brings the whole row.
const QStringList TenValues { "HR", "RRMin", "RRMax", "RRAvg", "RRDelta", "RRMinMax", "RespRate",
    "AngleP", "AngleQRS", "AngleT" };

using AngleSetter = void (EcgGlobalParametersVM::*)(double);

class EcgGlobalParametersVMTest : public RecordViewModelTest
{
protected:
    void SetUp() override
    {
        RecordViewModelTest::SetUp();
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoHRChanged, "HR");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoRRMinChanged, "RRMin");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoRRMaxChanged, "RRMax");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoRRAvgChanged, "RRAvg");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoRRDeltaChanged, "RRDelta");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoRRMinMaxChanged, "RRMinMax");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoRespRateChanged, "RespRate");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoAnglePChanged, "AngleP");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoAngleQRSChanged, "AngleQRS");
        m_order.watch(&m_vm, &EcgGlobalParametersVM::autoAngleTChanged, "AngleT");
    }

    // Beats 800 and 900 ms apart at 500 Hz, so that every RR value differs.
    ECGDocument beatingRecord() const
    {
        ECGDocument document = record(41);
        QVector<RecordedSample> samples(2001);
        // A sample lasts 2 ms at 500 Hz. The distances 400, 450, 400 and 450 samples are 800, 900,
        // 800 and 900 ms, which average 850.
        for (const int beat : { 0, 400, 850, 1250, 1700 })
            samples[beat].ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        document.setSampleArray(RecordedSampleArray(leads(), samples, 500, 8));
        // Three different angles, for P, QRS and T in this order, so that a swapped pair would
        // show.
        document.setAutoGlobalEcgParameters(AutoGlobalEcgParameters(60, -30, 45));
        document.setAutoGlobalRheoParameters(AutoGlobalRheoParameters(16));
        return document;
    }

    EcgGlobalParametersVM m_vm { nullptr, &m_editor };
    SignalOrder m_order;
};

TEST_F(EcgGlobalParametersVMTest, ShowsTheRecordsOwnValuesAndAnnouncesAllTenInOrder)
{
    EXPECT_EQ(m_vm.autoHR(), 0);
    EXPECT_EQ(m_vm.autoAngleQRS(), 0);

    load(beatingRecord());
    // Once for the load; the complex data that follows is not followed.
    EXPECT_EQ(m_order.names(), TenValues);
    // Rates 75 and 66.7 per minute.
    EXPECT_EQ(m_vm.autoHR(), 70);
    EXPECT_EQ(m_vm.autoRRMin(), 800);
    EXPECT_EQ(m_vm.autoRRMax(), 900);
    EXPECT_EQ(m_vm.autoRRAvg(), 850);
    EXPECT_EQ(m_vm.autoRRDelta(), 100);
    EXPECT_DOUBLE_EQ(m_vm.autoRRMinMax(), 800.0 / 900.0);
    EXPECT_EQ(m_vm.autoRespRate(), 16);
    // The axes are the record's, as the analysis stored them.
    EXPECT_EQ(m_vm.autoAngleP(), 60);
    EXPECT_EQ(m_vm.autoAngleQRS(), -30);
    EXPECT_EQ(m_vm.autoAngleT(), 45);

    // The first two changes touch none of the ten values and still announce them all. Closing has
    // to come last, since the others need an open document.
    for (const auto& change : std::vector<std::function<void()>> {
             [&] {
                 m_editor.setComplexParameter(
                     ECGParameterSource::USER, 0, ECGComplexGlobalParameterTypes::GdQRS, 90.0);
             },
             [&] {
                 m_editor.setInterpretationCodes({ 1, 2 });
             },
             [&] { m_editor.CloseDocument(); } }) {
        m_order.clear();
        change();
        EXPECT_EQ(m_order.names(), TenValues);
    }
    EXPECT_EQ(m_vm.autoHR(), 0);
    EXPECT_EQ(m_vm.autoAngleQRS(), 0);
}

TEST_F(EcgGlobalParametersVMTest, AnglesAreTruncatedTowardZeroAndWrittenWithTheOtherTwo)
{
    // The setter is a pointer to a member, so one loop serves all three angles. expected is the
    // full set, as each write carries the two untouched angles along.
    struct Case
    {
        const char* name;
        AngleSetter setter;
        double value;
        AutoGlobalEcgParameters expected;
    };
    // -30.9 becomes -30 and not -31, and -0.7 becomes 0. The range is judged after the cut:
    // 32767.9 and -32768.9 still give the limits of a 16-bit number.
    const std::vector<Case> cases {
        { "QRS -30.9", &EcgGlobalParametersVM::setAutoAngleQRS, -30.9, { 60, -30, 45 } },
        { "P 89.99", &EcgGlobalParametersVM::setAutoAngleP, 89.99, { 89, -30, 45 } },
        { "T -0.7", &EcgGlobalParametersVM::setAutoAngleT, -0.7, { 60, -30, 0 } },
        { "QRS highest", &EcgGlobalParametersVM::setAutoAngleQRS, 32767.9, { 60, 32767, 45 } },
        { "QRS lowest", &EcgGlobalParametersVM::setAutoAngleQRS, -32768.9, { 60, -32768, 45 } },
        // An equal angle is written too.
        { "P equal", &EcgGlobalParametersVM::setAutoAngleP, 60.0, { 60, -30, 45 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew for each case, so that the other two angles start from the record's values
        // and not from the previous case. The spy follows the load and counts the setter's write
        // alone.
        load(beatingRecord());
        QSignalSpy writes(&m_editor, &ECGDocumentEditor::globalComplexParametersChanged);
        m_order.clear();
        (m_vm.*c.setter)(c.value);
        EXPECT_EQ(writes.count(), 1);
        EXPECT_EQ(m_editor.autoGlobalEcgParameters(), c.expected);
        EXPECT_EQ(m_order.names(), TenValues);
        EXPECT_EQ(m_vm.autoAngleP(), c.expected.angleP());
        EXPECT_EQ(m_vm.autoAngleQRS(), c.expected.angleQRS());
        EXPECT_EQ(m_vm.autoAngleT(), c.expected.angleT());
    }
}

TEST_F(EcgGlobalParametersVMTest, AnAngleWithoutAWholeSixteenBitValueIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<const char*, AngleSetter>> setters {
        { "setAutoAngleP", &EcgGlobalParametersVM::setAutoAngleP },
        { "setAutoAngleQRS", &EcgGlobalParametersVM::setAutoAngleQRS },
        { "setAutoAngleT", &EcgGlobalParametersVM::setAutoAngleT },
    };
    // One load is enough: a refused value leaves the record as it was, which every round checks
    // again.
    load(beatingRecord());
    for (const auto& setter : setters) {
        // 32768 and -32769 are the whole numbers just outside the range. A NaN compares false with
        // any limit, so a check has to ask whether the value lies inside, not whether it lies
        // outside.
        for (const double value : { nan, inf, -inf, 40000.0, -40000.0, 32768.0, -32769.0 }) {
            SCOPED_TRACE(std::string(setter.first) + " " + std::to_string(value));
            QSignalSpy writes(&m_editor, &ECGDocumentEditor::documentModified);
            LogCapture log;
            m_order.clear();
            (m_vm.*setter.second)(value);
            EXPECT_EQ(writes.count(), 0);
            EXPECT_TRUE(m_order.names().isEmpty());
            EXPECT_EQ(m_editor.autoGlobalEcgParameters(), AutoGlobalEcgParameters(60, -30, 45));
            EXPECT_EQ(m_vm.autoAngleP(), 60);
            EXPECT_EQ(m_vm.autoAngleQRS(), -30);
            EXPECT_EQ(m_vm.autoAngleT(), 45);
            // The capture is new in each round, so one line means one message for each refusal. It
            // must begin with the name of the setter that was called.
            ASSERT_EQ(log.lines().size(), 1);
            EXPECT_TRUE(log.lines().first().startsWith(
                QStringLiteral("EcgGlobalParametersVM::%1 refuses").arg(setter.first)));
        }
    }
}

TEST_F(EcgGlobalParametersVMTest, EveryRespirationRateIsWrittenAnEqualOneToo)
{
    load(beatingRecord());
    QSignalSpy writes(&m_editor, &ECGDocumentEditor::globalComplexParametersChanged);
    // 16 is the rate the record already has; it is written all the same.
    m_vm.setAutoRespRate(16);
    EXPECT_EQ(writes.count(), 1);
    m_order.clear();
    m_vm.setAutoRespRate(22);
    // The spy was not reset, so the second write brings the count to 2.
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(m_editor.autoGlobalRheoParameters(), AutoGlobalRheoParameters(22));
    EXPECT_EQ(m_vm.autoRespRate(), 22);
    EXPECT_EQ(m_order.names(), TenValues);
    // The axes stay.
    EXPECT_EQ(m_editor.autoGlobalEcgParameters(), AutoGlobalEcgParameters(60, -30, 45));
}

} // namespace
