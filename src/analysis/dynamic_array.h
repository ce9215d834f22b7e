#pragma once

#include "analysis/allocation.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

namespace mirvan::utils {

// A heap array of plain values that reports out-of-range access instead of
// touching memory outside it. Every variable-length list of a run is one.
//
// State: empty() is true while the array owns no storage (at the start, after
// recreate(0) and after a failed allocation); status() is 1 when usable and 2
// when the last allocation failed. An index at or beyond size() prints the
// bounds message on standard output; a read then gives 0 and a write goes to
// a scratch element of the array, so nothing outside the storage is touched.
template <typename T>
class dynamic_array
{
    static_assert(std::is_trivially_copyable<T>::value, "dynamic_array holds plain values");

public:
    static constexpr std::uint8_t STATUS_OK = 1;
    static constexpr std::uint8_t STATUS_ALLOCATION_FAILED = 2;

    dynamic_array() noexcept = default;
    ~dynamic_array() { free_storage(); }

    dynamic_array(const dynamic_array&) = delete;
    dynamic_array& operator=(const dynamic_array&) = delete;

    dynamic_array(dynamic_array&& other) noexcept { take(other); }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other) {
            free_storage();
            take(other);
        }
        return *this;
    }

    bool empty() const noexcept { return m_empty; }
    std::size_t size() const noexcept { return m_size; }
    std::uint8_t status() const noexcept { return m_status; }
    // Storage present and the last allocation succeeded.
    bool usable() const noexcept { return !m_empty && m_status == STATUS_OK; }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_size; }

    // n = 0 frees the storage and leaves a usable empty array. Otherwise the
    // array holds n elements afterwards, the first ones kept from before and
    // the others zero; false (empty, status 2) when memory is short, and the
    // old storage is freed then.
    bool recreate(std::size_t n) noexcept
    {
        if (n == 0) {
            free_storage();
            m_status = STATUS_OK;
            return true;
        }
        void* block = m_empty ? allocate_zeroed(n, sizeof(T)) : reallocate(m_data, n, sizeof(T));
        if (block == nullptr) {
            free_storage();
            m_status = STATUS_ALLOCATION_FAILED;
            return false;
        }
        T* elements = static_cast<T*>(block);
        if (!m_empty && n > m_size)
            std::memset(static_cast<void*>(elements + m_size), 0, (n - m_size) * sizeof(T));
        m_data = elements;
        m_size = n;
        m_empty = false;
        m_status = STATUS_OK;
        return true;
    }

    // Sets every element to zero.
    void clear_values() noexcept
    {
        if (!m_empty)
            std::memset(static_cast<void*>(m_data), 0, m_size * sizeof(T));
    }

    T& operator[](std::size_t index) noexcept
    {
        if (index < m_size)
            return m_data[index];
        report_out_of_range(index);
        m_scratch = T {};
        return m_scratch;
    }

    const T& operator[](std::size_t index) const noexcept
    {
        if (index < m_size)
            return m_data[index];
        report_out_of_range(index);
        m_scratch = T {};
        return m_scratch;
    }

private:
    template <typename U>
    friend dynamic_array<U> create_array(std::size_t n) noexcept;

    void report_out_of_range(std::size_t index) const noexcept
    {
        std::printf("dynamic_array::operator[]: Array index out of bounds: current size: %zu, "
                    "index: %zu\n",
                    m_size, index);
    }

    void free_storage() noexcept
    {
        if (!m_empty)
            release(m_data);
        m_data = nullptr;
        m_size = 0;
        m_empty = true;
    }

    void take(dynamic_array& other) noexcept
    {
        m_empty = std::exchange(other.m_empty, true);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_status = std::exchange(other.m_status, STATUS_OK);
    }

    bool m_empty = true;
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::uint8_t m_status = STATUS_OK;
    mutable T m_scratch {};
};

// A new array of n zero elements. n = 0 allocates nothing (empty, status 1).
// When memory is short it prints the creation failure message and returns an
// empty array with status 2.
template <typename T>
dynamic_array<T> create_array(std::size_t n) noexcept
{
    dynamic_array<T> array;
    if (n == 0)
        return array;
    void* block = allocate_zeroed(n, sizeof(T));
    if (block == nullptr) {
        std::printf("dynamic_array::create_array: Failed to properly create dynamic_array<T> with "
                    "size: %zu, reason: '%s'\n",
                    n, "ALLOCATE_ERROR");
        array.m_status = dynamic_array<T>::STATUS_ALLOCATION_FAILED;
        return array;
    }
    array.m_data = static_cast<T*>(block);
    array.m_size = n;
    array.m_empty = false;
    return array;
}

} // namespace mirvan::utils
