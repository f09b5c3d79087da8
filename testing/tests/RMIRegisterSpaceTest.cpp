// The simulated RMI register space: page description entries from the top of each page down, and
// interrupt status registers that only a device-side read clears.
#include "RMIRegisterSpace.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Get(const CRMIRegisterSpace& space, uint16_t address, int count)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(space.Get(static_cast<uint16_t>(address + i)));
    return bytes;
}

CRMIRegisterSpace::SFunction Function(uint8_t number, uint8_t sources, uint8_t base)
{
    CRMIRegisterSpace::SFunction function;
    function.number = number;
    function.queryBase = base;
    function.commandBase = static_cast<uint8_t>(base + 1);
    function.controlBase = static_cast<uint8_t>(base + 2);
    function.dataBase = static_cast<uint8_t>(base + 3);
    function.sources = sources;
    return function;
}

TEST(RMIRegisterSpaceTest, PageDescriptionEntriesRunDownFromTheTopOfThePage)
{
    CRMIRegisterSpace space;
    ASSERT_TRUE(space.AddFunction(2, Function(0x11, 1, 0x10)));
    ASSERT_TRUE(space.AddFunction(2, Function(0x34, 2, 0x40)));
    EXPECT_EQ(Bytes({0x10, 0x11, 0x12, 0x13, 0x01, 0x11}), Get(space, 0x02E9, 6));
    EXPECT_EQ(Bytes({0x40, 0x41, 0x42, 0x43, 0x02, 0x34}), Get(space, 0x02E3, 6));
    EXPECT_EQ(Bytes(6, 0), Get(space, 0x02DD, 6));
    EXPECT_EQ(2, space.FunctionCount(2));
    EXPECT_EQ(3u, space.InterruptSources());

    // The page holds entries down to offset 5; one more is refused and nothing leaves the page.
    for (int i = 2; i < CRMIRegisterSpace::kEntriesPerPage; ++i)
        ASSERT_TRUE(space.AddFunction(2, Function(0x1A, 0, 0x50)));
    EXPECT_EQ(Bytes({0x50, 0x51, 0x52, 0x53, 0x00, 0x1A}), Get(space, 0x0205, 6));
    EXPECT_FALSE(space.AddFunction(2, Function(0x1A, 0, 0x60)));
    space.SetPageDescription(2, CRMIRegisterSpace::kEntriesPerPage, Function(0x1A, 0, 0x60));
    space.SetPageDescription(2, -1, Function(0x1A, 0, 0x60));
    EXPECT_EQ(Bytes(5, 0), Get(space, 0x0200, 5));
    EXPECT_EQ(Bytes(16, 0), Get(space, 0x02F0, 16));
    EXPECT_EQ(0, space.Get(0x01FF));
}

TEST(RMIRegisterSpaceTest, InterruptStatusFollowsDeviceControlAndClearsWhenRead)
{
    CRMIRegisterSpace space;
    space.RaiseInterrupt(0x01);
    EXPECT_EQ(-1, space.InterruptStatusAddress());
    ASSERT_TRUE(space.AddFunction(0, Function(0x01, 1, 0x00)));
    ASSERT_TRUE(space.AddFunction(0, Function(0x11, 7, 0x10)));
    ASSERT_TRUE(space.AddFunction(0, Function(0x30, 2, 0x20)));
    // Ten sources: two status bytes after device control's data base.
    EXPECT_EQ(0x0004, space.InterruptStatusAddress());
    EXPECT_EQ(2u, space.InterruptStatusBytes());
    space.Set(0x0006, 0x77);
    space.RaiseInterrupt(0x0202);
    space.RaiseInterrupt(0x0001);
    EXPECT_EQ(Bytes({0x03, 0x02, 0x77}), Get(space, 0x0004, 3));
    EXPECT_EQ(0x03, space.Read(0x0004));
    EXPECT_EQ(Bytes({0x00, 0x02}), Get(space, 0x0004, 2));
    EXPECT_EQ(0x02, space.Read(0x0005));
    EXPECT_EQ(0x77, space.Read(0x0006));
    EXPECT_EQ(Bytes({0x00, 0x00, 0x77}), Get(space, 0x0004, 3));

    space.Clear();
    EXPECT_EQ(-1, space.InterruptStatusAddress());
    EXPECT_EQ(0u, space.InterruptSources());
    EXPECT_EQ(0, space.Get(0x00EE));
}
}  // namespace
