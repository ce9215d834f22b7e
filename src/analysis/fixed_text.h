#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace mirvan::utils {

// A text of at most N characters kept inside the record. Assigning a longer
// text keeps its first N characters and sets the truncated flag.
template <std::size_t N>
class fixed_text
{
public:
    fixed_text() noexcept = default;
    fixed_text(const char* text) noexcept { assign(text); }

    // Copies up to the terminating zero; null is taken as an empty text.
    void assign(const char* text) noexcept
    {
        const std::size_t length = text == nullptr ? 0 : std::strlen(text);
        m_size = length > N ? N : length;
        m_truncated = length > N;
        if (m_size > 0)
            std::memcpy(m_text, text, m_size);
        m_text[m_size] = '\0';
    }
    void assign(const std::string& text) noexcept { assign(text.c_str()); }

    const char* c_str() const noexcept { return m_text; }
    std::string str() const { return std::string(m_text, m_size); }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    bool truncated() const noexcept { return m_truncated; }
    static constexpr std::size_t capacity() noexcept { return N; }

private:
    char m_text[N + 1] = {};
    std::size_t m_size = 0;
    bool m_truncated = false;
};

} // namespace mirvan::utils
