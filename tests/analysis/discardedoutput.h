#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Standard output goes to /dev/null while it lives (every run prints its
// debug lines).
class DiscardedOutput
{
public:
    DiscardedOutput()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int sink = open("/dev/null", O_WRONLY);
        dup2(sink, STDOUT_FILENO);
        close(sink);
    }
    ~DiscardedOutput()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    DiscardedOutput(const DiscardedOutput&) = delete;
    DiscardedOutput& operator=(const DiscardedOutput&) = delete;

private:
    int m_saved = -1;
};
