#pragma once

#include <cstdint>

namespace mirvan {

// A set of the twelve leads (bit i = lead i, 0 I ... 11 V6). Indexes above 11
// are ignored when setting and read as absent.
class LeadSet
{
public:
    static constexpr unsigned LEAD_COUNT = 12;

    void set(unsigned lead, bool present = true) noexcept
    {
        if (lead >= LEAD_COUNT)
            return;
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << lead);
        m_bits = static_cast<std::uint16_t>(present ? (m_bits | bit) : (m_bits & ~bit));
    }
    void reset(unsigned lead) noexcept { set(lead, false); }
    void clear() noexcept { m_bits = 0; }
    bool test(unsigned lead) const noexcept { return lead < LEAD_COUNT && ((m_bits >> lead) & 1u) != 0; }
    bool none() const noexcept { return m_bits == 0; }
    unsigned count() const noexcept
    {
        unsigned n = 0;
        for (unsigned lead = 0; lead < LEAD_COUNT; ++lead)
            n += test(lead) ? 1u : 0u;
        return n;
    }
    std::uint16_t bits() const noexcept { return m_bits; }

    bool operator==(const LeadSet& other) const noexcept { return m_bits == other.m_bits; }
    bool operator!=(const LeadSet& other) const noexcept { return m_bits != other.m_bits; }

private:
    std::uint16_t m_bits = 0;
};

} // namespace mirvan
