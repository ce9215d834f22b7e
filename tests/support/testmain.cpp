// The main of every test program: a Qt application object for the signals,
// timers and event loops the tests need, then GoogleTest.
#include "support/onestartup.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

#ifdef ECG_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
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
