#include <gtest/gtest.h>
int dummyModel();
TEST(Dummy, Works) { EXPECT_EQ(dummyModel(), 1); }
