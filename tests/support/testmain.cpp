// The main of every test program: a Qt application object for the signals,
// timers and event loops the tests need, then GoogleTest.
#include "support/onestartup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dirent.h>
#include <unistd.h>

#ifdef ECG_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

// The threads of this process other than the calling one, as "tid name"
// each; empty when the calling thread is the only one.
std::string otherThreads()
{
    std::string others;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return others;
    const std::string self = std::to_string(::gettid());
    while (const dirent* task = ::readdir(tasks)) {
        const std::string tid = task->d_name;
        if (tid == "." || tid == ".." || tid == self)
            continue;
        char name[32] = {};
        if (FILE* comm = std::fopen(("/proc/self/task/" + tid + "/comm").c_str(), "r")) {
            if (std::fgets(name, sizeof name, comm) == nullptr)
                name[0] = '\0';
            std::fclose(comm);
        }
        name[std::strcspn(name, "\n")] = '\0';
        others += (others.empty() ? "" : ", ") + tid + ' ' + name;
    }
    ::closedir(tasks);
    return others;
}

// The leak check at the exit stops every thread of the process and reads
// its stack; a thread that is still ending then can crash the check. A
// QThread's wait() returns before its system thread has left (Qt starts its
// threads detached, and the thread still runs its last clean-up), and some
// of Qt's own threads are ended only by static destructors at the exit (the
// D-Bus connection thread that the Bluetooth discovery starts among them).
// Registered first in main, this handler runs after every static destructor
// registered later and before the leak check, and lets the process go on
// only once this thread is its last, or after a bound.
void waitForTheOtherThreadsToLeave()
{
    constexpr auto Bound = std::chrono::seconds(2);
    const auto start = std::chrono::steady_clock::now();
    std::string others = otherThreads();
    while (!others.empty()) {
        if (std::chrono::steady_clock::now() - start >= Bound) {
            std::fprintf(stderr, "test main: threads still run at the exit after 2 s: %s\n", others.c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        others = otherThreads();
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::atexit(waitForTheOtherThreadsToLeave);
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // As the program's main: a thread left behind may still use what the
    // application's teardown would destroy.
    if (onestartup::endsWithoutTeardown()) {
        std::fflush(nullptr);
        ::_exit(result);
    }
    return result;
}
