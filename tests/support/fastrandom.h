#pragma once

#include <QByteArray>
#include <QtGlobal>

// A small seeded generator (xorshift64*) for the packet fuzz tests: cheap
// enough for millions of bytes in the sanitizer build, and the same on every
// platform.
class FastRandom
{
public:
    explicit FastRandom(quint64 seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    { }

    quint64 next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }

    // A number from `low` to `high`, both included.
    int between(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<quint64>(high - low + 1));
    }

    // `size` bytes, about `ffPercent` of them FF.
    QByteArray bytes(int size, int ffPercent)
    {
        QByteArray result(size, '\0');
        char* data = result.data();
        const quint64 threshold = static_cast<quint64>(ffPercent) * 0x10000 / 100;
        for (int i = 0; i < size; ++i) {
            const quint64 word = next();
            data[i] = (word >> 40 & 0xFFFF) < threshold ? '\xFF' : static_cast<char>(word);
        }
        return result;
    }

private:
    quint64 m_state;
};
