/*
 * Checks the parts of one recorded sample: the twelve raw channel values and the mark word of
 * ECGSample, the wire flags of ECGCableFlags, and the respiration value with its validity. Bad
 * input is handled in two ways here: an invalid channel throws, while a mark or wire number out of
 * range is ignored. The last test puts the three parts together in a RecordedSample and sends it
 * through a QVariant.
 */
#include "model/recordedsample.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace {

using C = ECGChannelNames;
using M = ECGGlobalMarks;

// Values 101..112 in channel order, so a value tells which slot it came from.
ECGSample numberedSample(quint32 marks = 0)
{
    return ECGSample(101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, marks);
}

// Channels 1 to 12 map to the constructor arguments in order, so channel 5 must read 105. Reads go
// through the const subscript first, then writes are made through both the non-const subscript and
// setValue().
TEST(ECGSample, RawChannelsReachTheirValuesInChannelOrder)
{
    ECGSample sample = numberedSample();
    const ECGSample& constSample = sample;
    for (int channel = 1; channel <= 12; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(constSample[static_cast<C>(channel)], 100 + channel);
    }

    // Only the first and the last channel are written. The loop over 2 to 11 then shows that no
    // neighbouring slot was hit.
    sample[C::I] = -1;
    sample.setValue(C::V6, -12);
    EXPECT_EQ(sample[C::I], -1);
    EXPECT_EQ(sample[C::V6], -12);
    for (int channel = 2; channel <= 11; ++channel)
        EXPECT_EQ(sample[static_cast<C>(channel)], 100 + channel) << channel;
}

TEST(ECGSample, ChannelsThatASampleDoesNotHoldThrowAndChangeNothing)
{
    // 0 and 13 are the values just outside the valid range 1 to 12. The negative and very large
    // ones would reach far outside the sample if the channel were used as an index unchecked.
    const int invalid[] = { 0, 13, 21, 22, -1, std::numeric_limits<int>::min(), 1000 };
    for (int value : invalid) {
        SCOPED_TRACE(value);
        const auto channel = static_cast<C>(value);
        // Mark word 6 has two bits set, so the final comparison covers the marks as well as the
        // twelve values.
        ECGSample sample = numberedSample(6);
        const ECGSample& constSample = sample;

        // ADD_FAILURE() is reached only when the access returns normally. The message text is
        // compared too, so rewording it in the sample class breaks this test.
        auto expectThrows = [](auto&& access) {
            try {
                access();
                ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range& e) {
                EXPECT_EQ(std::string(e.what()), "invalid channel supplied as subscript element");
            }
        };
        expectThrows([&] { sample[channel] = 5; });
        expectThrows([&] { (void)constSample[channel]; });
        expectThrows([&] { sample.setValue(channel, 5); });
        EXPECT_EQ(sample, numberedSample(6));
    }
}

// The number of a mark is its bit position: HWBeat gives 2 (bit 1), HWPacemaker 4 (bit 2) and
// HWMark4 16 (bit 4).
TEST(ECGSample, HardwareMarksAreBitsOfTheMarkWord)
{
    ECGSample sample;
    sample.setHWGlobalMark(M::HWPacemaker);
    EXPECT_EQ(sample.hwMarks(), 4u);
    EXPECT_TRUE(sample.hasHWGlobalMark(M::HWPacemaker));
    EXPECT_FALSE(sample.hasHWGlobalMark(M::HWBeat));

    // Setting a mark that is already set must keep it. If the bit were toggled, the pacemaker bit
    // would vanish and the sum below would lack 4.
    sample.setHWGlobalMark(M::HWPacemaker);
    sample.setHWGlobalMark(M::HWBeat);
    sample.setHWGlobalMark(M::HWMark4);
    EXPECT_EQ(sample.hwMarks(), 2u | 4u | 16u);

    sample.resetHWGlobalMark(M::HWPacemaker);
    sample.resetHWGlobalMark(M::HWLeadBreak); // not set: no change
    EXPECT_EQ(sample.hwMarks(), 2u | 16u);
    EXPECT_FALSE(sample.hasHWGlobalMark(M::HWPacemaker));
    EXPECT_TRUE(sample.hasHWGlobalMark(M::HWMark4));

    // Values that name no bit of the word are ignored rather than shifted out
    // of range.
    for (int value : { -1, 32, 1000 }) {
        sample.setHWGlobalMark(static_cast<M>(value));
        EXPECT_FALSE(sample.hasHWGlobalMark(static_cast<M>(value))) << value;
        sample.resetHWGlobalMark(static_cast<M>(value));
    }
    EXPECT_EQ(sample.hwMarks(), 2u | 16u);
}

// A sample with a beat mark but no signal still counts as zero. Each channel is then made non-zero
// on its own, so a channel left out of the check would be noticed.
TEST(ECGSample, IsZeroLooksAtTheValuesOnly)
{
    ECGSample marked;
    marked.setHWGlobalMark(M::HWBeat);
    EXPECT_TRUE(marked.isZero());

    for (int channel = 1; channel <= 12; ++channel) {
        ECGSample sample;
        sample.setValue(static_cast<C>(channel), -1);
        EXPECT_FALSE(sample.isZero()) << channel;
    }
}

// hasBreaks() is true as soon as one of the nine wires is off. The word uses bits 0 to 2 for the
// limb wires and 4 to 9 for the chest wires, so all attached gives 0x3FF - 8 = 1015, and without
// C6 (bit 9) 1015 - 512 = 503 = 0x1F7.
TEST(ECGCableFlags, FlagWordAndBreaks)
{
    struct Case
    {
        const char* name;
        ECGCableFlags flags;
        int word;
        bool breaks;
    };
    const Case cases[] = {
        { "default: every wire off", ECGCableFlags(), 0, true },
        { "every wire attached",
            ECGCableFlags(true, true, true, true, true, true, true, true, true), 1015, false },
        { "limb wires only",
            ECGCableFlags(true, true, true, false, false, false, false, false, false), 0x7, true },
        { "chest wires only",
            ECGCableFlags(false, false, false, true, true, true, true, true, true), 0x3F0, true },
        { "only C6 off", ECGCableFlags(true, true, true, true, true, true, true, true, false),
            0x1F7, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.flags.toFlags(), c.word);
        EXPECT_EQ(c.flags.hasBreaks(), c.breaks);
    }

    // Each wire on its own lands on its bit, with bit 3 left free.
    const int bitOfWire[] = { 0, 1, 2, 4, 5, 6, 7, 8, 9 };
    for (int wire = 0; wire < ECGCableFlags::WireCount; ++wire) {
        ECGCableFlags flags;
        flags.setAttached(wire, true);
        EXPECT_EQ(flags.toFlags(), 1 << bitOfWire[wire]) << wire;
        EXPECT_TRUE(flags.isAttached(wire));
    }
    ECGCableFlags flags;
    // Valid wire numbers run from 0 to 8. Writes to 9 and -1 are ignored, and reading wire 9 gives
    // false.
    flags.setAttached(9, true);
    flags.setAttached(-1, true);
    EXPECT_EQ(flags, ECGCableFlags());
    EXPECT_FALSE(flags.isAttached(9));
}

// corrected() returns flags in which the wires a lead system does not use are reported as
// attached, so that they no longer count as breaks. Wires in use keep their state.
TEST(ECGCableFlags, CorrectionTreatsUnusedWiresAsAttached)
{
    // The arguments run R, L, F, C1 to C6, so the single false in c3Off is the sixth one.
    const ECGCableFlags all(true, true, true, true, true, true, true, true, true);
    const ECGCableFlags c3Off(true, true, true, true, true, false, true, true, true);
    const ECGCableFlags rOff(false, true, true, true, true, true, true, true, true);
    const ECGCableFlags limbOff(false, false, false, true, true, true, true, true, true);

    struct Case
    {
        const char* name;
        ECGCableFlags flags;
        ECGLeadSystems system;
        ECGCableFlags expected;
    };
    const Case cases[] = {
        { "C3 off, Nab uses no chest wire", c3Off, ECGLeadSystems::Nab, all },
        { "C3 off, Frank uses C3", c3Off, ECGLeadSystems::Frank, c3Off },
        { "R off, Frank uses no R", rOff, ECGLeadSystems::Frank, all },
        { "R off, Standard uses R", rOff, ECGLeadSystems::Standard, rOff },
        { "R off, Cabrera uses R", rOff, ECGLeadSystems::Cabrera, rOff },
        { "R off, Custom uses R", rOff, ECGLeadSystems::Custom, rOff },
        { "R, L, F off, Frank still uses F", limbOff, ECGLeadSystems::Frank,
            ECGCableFlags(true, true, false, true, true, true, true, true, true) },
        { "default, Nab", ECGCableFlags(), ECGLeadSystems::Nab,
            ECGCableFlags(false, false, false, true, true, true, true, true, true) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ECGCableFlags result = c.flags.corrected(c.system);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(result.hasBreaks(), c.expected.hasBreaks());
    }

    // The wire-list form: a false argument marks the wire unused; an attached
    // flag is never cleared.
    const ECGCableFlags mixed(false, true, false, true, false, true, false, true, false);
    EXPECT_EQ(mixed.corrected(true, true, true, true, true, true, true, true, true), mixed);
    // R and C2 are marked unused, and both were off in mixed, so they turn to attached. F, C4 and
    // C6 are in use and stay off.
    EXPECT_EQ(mixed.corrected(false, true, true, true, false, true, true, true, true),
        ECGCableFlags(true, true, false, true, true, true, false, true, false));
}

// Follows the respiration value through its states, then checks the full constructor and the trip
// through a QVariant.
TEST(RecordedSample, DefaultsAndParts)
{
    const RecordedSample empty;
    EXPECT_TRUE(empty.ecgSample.isZero());
    EXPECT_EQ(empty.ecgSample.hwMarks(), 0u);
    EXPECT_EQ(empty.cableFlags.toFlags(), 0);
    EXPECT_FALSE(empty.rheoSample.isValid());
    EXPECT_EQ(empty.rheoSample.value(), 0);

    RecordedSample sample;
    // Zero is a real measurement: value() returns 0 before and after this call, and only isValid()
    // tells a missing value from a measured zero.
    sample.rheoSample.SetValue(0);
    EXPECT_TRUE(sample.rheoSample.isValid());
    EXPECT_EQ(sample.rheoSample.value(), 0);
    sample.rheoSample.SetValue(-7);
    EXPECT_EQ(sample.rheoSample, RheoSample(-7));
    sample.rheoSample.ResetValue();
    EXPECT_EQ(sample.rheoSample, RheoSample());

    // The constructor takes ECG, respiration, wires; each lands in its member.
    const ECGCableFlags cable(true, false, true, false, true, false, true, false, true);
    const RecordedSample built(numberedSample(2), RheoSample(33), cable);
    EXPECT_EQ(built.ecgSample, numberedSample(2));
    EXPECT_EQ(built.rheoSample, RheoSample(33));
    EXPECT_EQ(built.cableFlags, cable);

    // It travels in queued signals, so it must survive a QVariant.
    const QVariant variant = QVariant::fromValue(built);
    // Stops the test at once on failure, since value() on a variant that cannot be converted
    // returns a default-constructed object and would only produce a misleading mismatch.
    ASSERT_TRUE(variant.canConvert<RecordedSample>());
    EXPECT_EQ(variant.value<RecordedSample>(), built);
}

} // namespace
