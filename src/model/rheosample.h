#pragma once

#include <QMetaType>

// The respiration (rheography) value of one sampling instant. Only every
// respiration-step-th sample of a record carries one; the others are invalid.
class RheoSample
{
public:
    RheoSample() = default;
    // A valid value.
    explicit RheoSample(int value)
        : m_value(value)
        , m_valid(true)
    { }

    int value() const { return m_value; }
    bool isValid() const { return m_valid; }

    // Stores the value and makes it valid.
    void SetValue(int value)
    {
        m_value = value;
        m_valid = true;
    }
    // Back to 0 and invalid.
    void ResetValue()
    {
        m_value = 0;
        m_valid = false;
    }

    bool operator==(const RheoSample& other) const
    {
        return m_value == other.m_value && m_valid == other.m_valid;
    }
    bool operator!=(const RheoSample& other) const { return !(*this == other); }

private:
    int m_value = 0;
    bool m_valid = false;
};

Q_DECLARE_TYPEINFO(RheoSample, Q_PRIMITIVE_TYPE);
