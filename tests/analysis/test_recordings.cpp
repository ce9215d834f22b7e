/*
 * Checks the WFDB test reader against real ECG recordings and then feeds one of them to the
 * analysis input stages. Headers are parsed first, because the parsed record drives the signal
 * reading; sample values are compared with checksums, and annotations with known counts and time
 * limits. The last test converts a twelve-lead recording to several rates and follows it through
 * the input stages. Tests that need the recordings folder skip themselves without it, while the
 * damaged-bytes test builds its own input and runs regardless.
 */
#include "analysis/measurer.h"

#include "analysisinputstages.h"
#include "support/testdata.h"
#include "support/wfdbtestreader.h"

#include <gtest/gtest.h>

#include <QFile>

#include <random>
#include <vector>

namespace {

// A file that cannot be opened gives an empty array and no message, so the caller's own assertion
// has to catch it. The signature also lets readSignals take this function as its loader for the
// signal files a header names.
QByteArray fileBytes(const QString& name)
{
    QFile file(testdata::recordingPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in and
// must therefore leave the test body itself.
#define SKIP_WITHOUT_RECORDINGS()                                                                  \
    if (testdata::recordingsDir().isEmpty())                                                       \
    GTEST_SKIP() << "ECG recordings folder not found"

TEST(WfdbRecordings, EverySignalMatchesItsChecksum)
{
    SKIP_WITHOUT_RECORDINGS();
    const struct {
        const char* header;
        int signalCount;
        double frequency;
        int format;
    } cases[] = {
        { "100.hea", 2, 360, 212 },
        { "sel100.hea", 2, 250, 212 },
        { "sel103.hea", 2, 250, 212 },
        { "s0010_re.hea", 15, 1000, 16 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        wfdbtest::Record record;
        QString error;
        ASSERT_TRUE(wfdbtest::parseHeader(fileBytes(c.header), record, error)) << error.toStdString();
        // Fatal on a mismatch, since the channel and signal indexing below relies on this count.
        ASSERT_EQ(record.signalCount, c.signalCount);
        EXPECT_EQ(record.frequency, c.frequency);
        EXPECT_EQ(record.channels[0].format, c.format);
        std::vector<std::vector<int>> values;
        ASSERT_TRUE(wfdbtest::readSignals(record, fileBytes, values, error)) << error.toStdString();
        for (int signal = 0; signal < record.signalCount; ++signal) {
            ASSERT_EQ(values[static_cast<std::size_t>(signal)].size(), static_cast<std::size_t>(record.sampleCount));
            // The expected checksum comes from the recording's own header, so every decoded sample
            // is covered without storing reference values here.
            EXPECT_EQ(wfdbtest::checksum(values[static_cast<std::size_t>(signal)]), record.channels[signal].checksum)
                << signal;
            EXPECT_EQ(values[static_cast<std::size_t>(signal)][0], record.channels[signal].initialValue) << signal;
        }
    }
}

TEST(WfdbRecordings, GainsAndLeadSlots)
{
    SKIP_WITHOUT_RECORDINGS();
    wfdbtest::Record record;
    QString error;
    ASSERT_TRUE(wfdbtest::parseHeader(fileBytes("sel100.hea"), record, error));
    double gain = 0;
    // Starts at -1 so that the expected baseline of 0 cannot come from a variable the call left
    // untouched.
    int baseline = -1;
    ASSERT_TRUE(record.channels[0].gainAndBaseline(gain, baseline));
    EXPECT_EQ(gain, 200.0);
    EXPECT_EQ(baseline, 0) << "200(0) names its baseline";
    ASSERT_TRUE(wfdbtest::parseHeader(fileBytes("100.hea"), record, error));
    ASSERT_TRUE(record.channels[0].gainAndBaseline(gain, baseline));
    EXPECT_EQ(baseline, 1024) << "without one the ADC zero is the baseline";

    wfdbtest::LibraryLeads leads;
    // The last argument limits how many samples are loaded: 1000 here, which is 4 seconds at 250
    // Hz.
    ASSERT_TRUE(wfdbtest::loadLibraryLeads(testdata::recordingPath("sel103.hea"), leads, error, 1000))
        << error.toStdString();
    EXPECT_EQ(leads.rate, 250);
    EXPECT_EQ(leads.samples, 1000);
    EXPECT_TRUE(leads.present[1]) << "MLII goes to lead II";
    EXPECT_TRUE(leads.present[7]) << "V2";
    EXPECT_FALSE(leads.present[0]);
    // An absent lead is still filled to the full length with zeros, so all leads can be indexed
    // alike.
    EXPECT_EQ(leads.leads[0], std::vector<int>(1000, 0));

    ASSERT_TRUE(wfdbtest::loadLibraryLeads(testdata::recordingPath("s0010_re.hea"), leads, error, 100));
    for (bool present : leads.present)
        EXPECT_TRUE(present);
    // -489 units at 2000 units per mV: -244.5 uV, rounded away from zero.
    EXPECT_EQ(leads.leads[0][0], -245);
}

TEST(WfdbRecordings, AnnotationFilesRead)
{
    SKIP_WITHOUT_RECORDINGS();
    std::vector<wfdbtest::Annotation> annotations;
    QString error;
    ASSERT_TRUE(wfdbtest::readAnnotations(fileBytes("100.atr"), annotations, error)) << error.toStdString();
    int beats = 0;
    for (std::size_t k = 0; k < annotations.size(); ++k) {
        beats += wfdbtest::isBeat(annotations[k].type) ? 1 : 0;
        if (k > 0) {
            // Equal times are allowed, only going backwards is not. This order is also what lets
            // the check of the last time below stand for all the others.
            ASSERT_GE(annotations[k].time, annotations[k - 1].time);
        }
    }
    EXPECT_EQ(beats, 2273);
    EXPECT_LE(annotations.back().time, 650000);
    EXPECT_FALSE(annotations.front().aux.isEmpty()) << "the first rhythm annotation carries its text";

    for (const char* name : { "sel100.atr", "sel100.pu0", "sel100.pu1", "sel100.q1c", "sel103.pu0", "sel103.q1c" }) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(wfdbtest::readAnnotations(fileBytes(name), annotations, error)) << error.toStdString();
        EXPECT_FALSE(annotations.empty());
        // 225000 samples at 250 Hz are 15 minutes.
        EXPECT_LE(annotations.back().time, 225000);
    }
}

TEST(WfdbRecordings, DamagedAnnotationAndSignalBytesAreRefusedWithoutCrash)
{
    // The fixed seed repeats the same byte sequences on each run with a given standard library, so
    // a failing round can be reproduced.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 64);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes;
        const int size = length(random);
        for (int k = 0; k < size; ++k)
            bytes.append(static_cast<char>(byte(random)));
        std::vector<wfdbtest::Annotation> annotations;
        QString error;
        // The result is ignored on purpose: random bytes may happen to form a valid file. What
        // counts is that the call returns and that the text lengths stay within bounds.
        wfdbtest::readAnnotations(bytes, annotations, error);
        for (const auto& annotation : annotations)
            ASSERT_LE(annotation.aux.size(), 1023);
    }
    // A SKIP and an AUX that run past the end.
    std::vector<wfdbtest::Annotation> annotations;
    QString error;
    // The explicit lengths matter, because these literals contain zero bytes or end mid-field.
    // Here the SKIP word 0xEC00 should be followed by a four-byte interval, but one byte is left.
    EXPECT_FALSE(wfdbtest::readAnnotations(QByteArray("\x00\xEC\x00", 3), annotations, error));
    // One ordinary annotation comes first, then the AUX word 0xFC08, which announces 8 bytes of
    // text where only one follows.
    EXPECT_FALSE(wfdbtest::readAnnotations(QByteArray("\x01\x04\x08\xFC\x41", 5), annotations, error));

    wfdbtest::Record record;
    ASSERT_TRUE(wfdbtest::parseHeader("r 2 250 10\nr.dat 212 200 12 0 0 0 0 a\nr.dat 212 200 12 0 0 0 0 b\n",
                                      record, error));
    std::vector<std::vector<int>> values;
    // Two signals of 10 samples at 12 bits need 30 bytes, so 29 is one byte short and must be
    // refused.
    EXPECT_FALSE(wfdbtest::readSignals(record, [](const QString&) { return QByteArray(29, '\0'); }, values, error));
    // Two samples 0x801 (-2047) and 0x7FF (2047) in three bytes.
    ASSERT_TRUE(wfdbtest::parseHeader("r 1 250 2\nr.dat 212 200 12 0 0 0 0 a\n", record, error));
    // The middle byte 0x78 is shared: its low half 8 goes above 0x01 to give 0x801, and its high
    // half 7 goes above 0xFF to give 0x7FF. As 12-bit two's complement, 0x801 is 2049 - 4096 =
    // -2047.
    ASSERT_TRUE(wfdbtest::readSignals(record, [](const QString&) { return QByteArray("\x01\x78\xFF", 3); }, values,
                                      error));
    EXPECT_EQ(values[0], (std::vector<int> { -2047, 2047 }));
}

TEST(AnalysisInput, TwelveLeadRecordingAtEachRate)
{
    SKIP_WITHOUT_RECORDINGS();
    wfdbtest::LibraryLeads leads;
    QString error;
    // 10000 samples at 1000 Hz are the 10 seconds that all sample counts below derive from.
    ASSERT_TRUE(wfdbtest::loadLibraryLeads(testdata::recordingPath("s0010_re.hea"), leads, error, 10000))
        << error.toStdString();
    ASSERT_EQ(leads.rate, 1000);

    for (const int gain : { 1, 1000 }) {
        SCOPED_TRACE(gain);
        // 1000 Hz: calibration mode, the filter changes nothing.
        InputStages fast;
        fast.run(leads, 1000, gain);
        ASSERT_EQ(fast.state.get_code(), mirvan::StateCode::NO_ERROR) << fast.state.get_text();
        EXPECT_EQ(fast.configuration.calibration_mode, 1);
        // The 10 seconds of input become 11 seconds of samples; the same extra second turns 5000
        // into 5500 at 500 Hz.
        EXPECT_EQ(fast.data.samples_number, 11000);
        // Every lead is present at either gain, V6 of this recording's first
        // ten seconds too (|max| + |min| under 0.6 mV at 1000 units per mV).
        EXPECT_EQ(fast.data.channel_present.count(), 12u);
        for (unsigned lead = 0; lead < 12; ++lead)
            EXPECT_EQ(fast.signal(lead), fast.before[lead]) << lead;
        EXPECT_EQ(fast.data.virtual_baseline[0], 0);

        // 500 Hz: twelve leads present, no calibration mode, filtered.
        InputStages normal;
        normal.run(convertedLeads(leads, 500), 500, gain);
        ASSERT_EQ(normal.state.get_code(), mirvan::StateCode::NO_ERROR) << normal.state.get_text();
        EXPECT_EQ(normal.configuration.calibration_mode, 0);
        EXPECT_EQ(normal.data.samples_number, 5500);
        for (unsigned lead = 0; lead < 12; ++lead) {
            // Guards the comparison that follows: without it, a filter that changed nothing would
            // pass if the reference were unchanged too.
            EXPECT_NE(normal.signal(lead), normal.before[lead]) << lead;
            EXPECT_EQ(normal.signal(lead), normal.filtered(lead)) << lead;
        }

        // 800 Hz: passes the checks and leaves the reader at 500 Hz.
        InputStages legacy;
        legacy.run(convertedLeads(leads, 800), 800, gain);
        ASSERT_EQ(legacy.state.get_code(), mirvan::StateCode::NO_ERROR) << legacy.state.get_text();
        EXPECT_EQ(legacy.data.frequency, 500.0);
        EXPECT_EQ(legacy.data.input_samples_number, 8000);
        EXPECT_EQ(legacy.data.samples_number, 5500);
        // The ratio of input rate to working rate, 800 / 500.
        EXPECT_DOUBLE_EQ(legacy.data.koef, 1.6);
    }
}

} // namespace
