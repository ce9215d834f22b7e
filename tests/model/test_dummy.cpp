#include <gtest/gtest.h>
#include "model/ecgenumerations.h"
// Placeholder until the model values land; removed with them.
TEST(Enumerations, FixedValues) { EXPECT_EQ(static_cast<int>(ECGLeadSystems::Custom), 99); }
