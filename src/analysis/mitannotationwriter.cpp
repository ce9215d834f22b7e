/*
 * Turns a series of timed annotations into 16-bit words in a binary file. open() resets the
 * running time, channel and number, put() encodes each annotation against them, and close() ends
 * the stream. A failed write is remembered until the next open() and reported by close().
 */
#include "analysis/mitannotationwriter.h"

namespace mirvan {

namespace {

enum : unsigned { SKIP = 59, NUM = 60, SUB = 61, CHN = 62 };

} // namespace

MitAnnotationWriter::~MitAnnotationWriter()
{
    close();
}

bool MitAnnotationWriter::open(const char* path) noexcept
{
    close();
    m_file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    m_time = 0;
    m_channel = 0;
    m_number = 0;
    m_failed = false;
    return m_file != nullptr;
}

void MitAnnotationWriter::word(unsigned value) noexcept
{
    // Low byte first whatever the host's byte order: 0x1234 is written as 0x34, 0x12.
    if (std::fputc(static_cast<int>(value & 0xFFu), m_file) == EOF
        || std::fputc(static_cast<int>((value >> 8) & 0xFFu), m_file) == EOF)
        m_failed = true;
}

void MitAnnotationWriter::put(long long time, int type, int subtype, int channel, int number) noexcept
{
    if (m_file == nullptr)
        return;
    long long step = time - m_time;
    if (step < 0 || step > 1023) {
        // A step that does not fit 32 bits is cut to them; nothing sensible
        // is that far apart in a record of at most 8,000,000 samples.
        const auto wide = static_cast<std::uint32_t>(static_cast<std::int32_t>(step));
        // A step of 70000 gives the words 60416, 1 and 4464 (1 * 65536 + 4464); the annotation
        // word then carries step 0.
        word(SKIP << 10);
        word(wide >> 16);
        word(wide & 0xFFFFu);
        step = 0;
    }
    m_time = time;
    word((static_cast<unsigned>(type) & 0x3Fu) << 10 | static_cast<unsigned>(step));
    // Unlike channel and number, the subtype is not remembered between calls: a nonzero one is
    // written each time.
    if (subtype != 0)
        word(SUB << 10 | (static_cast<unsigned>(subtype) & 0x3FFu));
    if (channel != m_channel) {
        word(CHN << 10 | (static_cast<unsigned>(channel) & 0x3FFu));
        m_channel = channel;
    }
    if (number != m_number) {
        word(NUM << 10 | (static_cast<unsigned>(number) & 0x3FFu));
        m_number = number;
    }
}

bool MitAnnotationWriter::close() noexcept
{
    if (m_file == nullptr)
        return !m_failed;
    word(0);
    if (std::fflush(m_file) != 0)
        m_failed = true;
    if (std::fclose(m_file) != 0)
        m_failed = true;
    // With the handle null, a later close(), such as the destructor's, writes nothing more.
    m_file = nullptr;
    return !m_failed;
}

} // namespace mirvan
