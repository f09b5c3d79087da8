#include "QelvBridge.h"

#include <gtest/gtest.h>

TEST(QelvBridgeKeyTable, Placeholder) { EXPECT_EQ(30u, QelvBridgeScanCode(30)); }
