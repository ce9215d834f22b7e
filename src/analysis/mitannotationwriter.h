#pragma once

#include <cstdint>
#include <cstdio>

namespace mirvan {

// Writes an annotation file in the MIT format: 16-bit little-endian words of
// (type << 10 | time step); a step outside 0..1023 goes before the word as a
// SKIP word and a signed 32-bit step (high half first); a changed subtype,
// channel or number follows the word as a SUB, CHN or NUM word; close()
// writes the closing 0 word. Annotations are given in time order.
class MitAnnotationWriter
{
public:
    enum Type : int { NORMAL = 1, NOTE = 22, WFOFF = 40 };

    MitAnnotationWriter() noexcept = default;
    ~MitAnnotationWriter();
    MitAnnotationWriter(const MitAnnotationWriter&) = delete;
    MitAnnotationWriter& operator=(const MitAnnotationWriter&) = delete;

    // Creates (truncates) the file; false when it cannot be opened.
    bool open(const char* path) noexcept;
    bool is_open() const noexcept { return m_file != nullptr; }
    // One annotation at an absolute time (sample number).
    void put(long long time, int type, int subtype, int channel, int number) noexcept;
    // Writes the closing word and closes; false when any write failed.
    bool close() noexcept;

private:
    void word(unsigned value) noexcept;

    std::FILE* m_file = nullptr;
    long long m_time = 0;
    int m_channel = 0;
    int m_number = 0;
    bool m_failed = false;
};

} // namespace mirvan
