// The main of every test program: a Qt application object for the signals,
// timers and event loops the tests need, then GoogleTest.
#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
