#include "QelList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
int g_liveItems = 0;

// An element ordered by its id, found by its id carried in the key pointer.
class CItem : public CListObjectBase
{
public:
    CItem() : id(0), tag(0) { ++g_liveItems; }
    CItem(unsigned idValue, int tagValue) : id(idValue), tag(tagValue) { ++g_liveItems; }
    ~CItem() override { --g_liveItems; }
    int Matches(void* key) override { return reinterpret_cast<uintptr_t>(key) == id; }
    int CompareSort(CListObjectBase* other) override
    {
        const unsigned otherId = static_cast<CItem*>(other)->id;
        return id < otherId ? -1 : (id > otherId ? 1 : 0);
    }
    unsigned id;
    int tag;
};

class ListTest : public ::testing::Test
{
protected:
    void SetUp() override { g_liveItems = 0; }

    // Walks the list both ways and checks the links and count agree.
    static std::vector<int> Tags(const CQelList<CItem>& list)
    {
        std::vector<int> forward;
        CListNode<CItem>* position = nullptr;
        for (CItem* item = list.GetFirst(&position); item; item = list.GetNext(&position))
            forward.push_back(item->tag);
        std::vector<int> backward;
        for (auto* node = list.GetTailNode(); node; node = node->m_pPrev)
            backward.insert(backward.begin(), node->m_pElement->tag);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(static_cast<int32_t>(forward.size()), list.GetCount());
        EXPECT_EQ(list.GetHeadNode() == nullptr, list.GetTailNode() == nullptr);
        if (list.GetHeadNode())
        {
            EXPECT_EQ(nullptr, list.GetHeadNode()->m_pPrev);
            EXPECT_EQ(nullptr, list.GetTailNode()->m_pNext);
        }
        return forward;
    }
};
}  // namespace

TEST_F(ListTest, InsertSortedOrdersAndPutsNewestEqualFirst)
{
    CQelList<CItem> list;
    list.InsertSorted(new CItem(3, 3));
    EXPECT_EQ(std::vector<int>({3}), Tags(list));
    list.InsertSorted(new CItem(1, 1));
    list.InsertSorted(new CItem(2, 2));
    EXPECT_EQ(std::vector<int>({1, 2, 3}), Tags(list));
    list.InsertSorted(new CItem(2, 22));
    EXPECT_EQ(std::vector<int>({1, 22, 2, 3}), Tags(list));
    list.InsertSorted(new CItem(9, 9));
    EXPECT_EQ(std::vector<int>({1, 22, 2, 3, 9}), Tags(list));
    EXPECT_EQ(9, list.GetTailNode()->m_pElement->tag);

    // With the base ordering every insertion goes to the head.
    CQelList<CListObjectBase> plain;
    CListObjectBase* first = new CListObjectBase;
    CListObjectBase* second = new CListObjectBase;
    plain.InsertSorted(first);
    plain.InsertSorted(second);
    EXPECT_EQ(second, plain.GetFirst());
    EXPECT_EQ(nullptr, plain.Find(first));  // the base Matches finds nothing
}

TEST_F(ListTest, AddAndAddHeadWithDefaultElement)
{
    CQelList<CItem> list;
    CListNode<CItem>* position = nullptr;
    CItem* made = list.Add(nullptr, &position);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(made, position->m_pElement);
    list.Add(new CItem(5, 5));
    list.AddHead(new CItem(7, 7));
    EXPECT_EQ(std::vector<int>({7, 0, 5}), Tags(list));
    EXPECT_EQ(5, list.Find(reinterpret_cast<void*>(5))->tag);
    EXPECT_EQ(nullptr, list.Find(reinterpret_cast<void*>(6)));
}

TEST_F(ListTest, DeleteListNodeKeepsLinksRight)
{
    CQelList<CItem> list;
    for (int i = 1; i <= 5; ++i)
        list.Add(new CItem(i, i));
    EXPECT_EQ(5, g_liveItems);

    CListNode<CItem>* position = list.GetHeadNode();
    EXPECT_EQ(2, list.DeleteListNode(&position)->tag);  // head
    EXPECT_EQ(std::vector<int>({2, 3, 4, 5}), Tags(list));
    EXPECT_EQ(4, g_liveItems);

    position = list.GetTailNode();
    EXPECT_EQ(nullptr, list.DeleteListNode(&position));  // tail
    EXPECT_EQ(nullptr, position);
    EXPECT_EQ(std::vector<int>({2, 3, 4}), Tags(list));

    // Deleting during an iteration leaves the position on the following node.
    std::vector<int> visited;
    for (CItem* item = list.GetFirst(&position); item;)
    {
        visited.push_back(item->tag);
        item = (item->tag == 3) ? list.DeleteListNode(&position) : list.GetNext(&position);
    }
    EXPECT_EQ(std::vector<int>({2, 3, 4}), visited);
    EXPECT_EQ(std::vector<int>({2, 4}), Tags(list));

    CListNode<CItem>* none = nullptr;
    EXPECT_EQ(nullptr, list.DeleteListNode(&none));
    EXPECT_EQ(nullptr, list.DeleteListNode(nullptr));
    EXPECT_EQ(2, list.GetCount());

    list.Clear();
    EXPECT_EQ(std::vector<int>(), Tags(list));
    EXPECT_EQ(0, g_liveItems);
    list.Clear();

    // The only node.
    list.Add(new CItem(1, 1));
    position = list.GetHeadNode();
    EXPECT_EQ(nullptr, list.DeleteListNode(&position));
    EXPECT_EQ(std::vector<int>(), Tags(list));
}

TEST_F(ListTest, DestructorDeletesOwnedElements)
{
    {
        CQelList<CItem> list;
        list.Add(new CItem(1, 1));
        list.Add(new CItem(2, 2));
        EXPECT_EQ(2, g_liveItems);
    }
    EXPECT_EQ(0, g_liveItems);
}

namespace
{
struct SDevice
{
    explicit SDevice(int handleValue) : handle(handleValue) { ++live; }
    virtual ~SDevice() { --live; }
    int handle;
    static int live;
};
int SDevice::live = 0;

struct SSpecialDevice : SDevice
{
    SSpecialDevice() : SDevice(99) {}
};
}  // namespace

TEST_F(ListTest, ListObjectsOwnPlainObjectsAndCanBeDetached)
{
    typedef CListObject<SDevice> DeviceNode;
    {
        CQelList<DeviceNode> devices;
        devices.Add(new DeviceNode(1));
        devices.Add(DeviceNode::Adopt(new SSpecialDevice));
        devices.Add(new DeviceNode(3));
        EXPECT_EQ(3, SDevice::live);

        SDevice* special = devices.GetHeadNode()->m_pNext->m_pElement->GetObject();
        EXPECT_EQ(99, special->handle);
        ASSERT_NE(nullptr, devices.Find(special));

        // Detach the middle node: the position moves on, the node is left to us.
        CListNode<DeviceNode>* position = devices.GetHeadNode()->m_pNext;
        CListNode<DeviceNode>* detached = position;
        DeviceNode* following = devices.RemoveListObject(&position);
        ASSERT_NE(nullptr, following);
        EXPECT_EQ(3, (*following)->handle);
        EXPECT_EQ(2, devices.GetCount());
        EXPECT_EQ(devices.GetTailNode(), devices.GetHeadNode()->m_pNext);
        EXPECT_EQ(devices.GetHeadNode(), devices.GetTailNode()->m_pPrev);
        EXPECT_EQ(3, SDevice::live);
        delete detached->m_pElement;
        delete detached;
        EXPECT_EQ(2, SDevice::live);

        CListNode<DeviceNode>* empty = nullptr;
        EXPECT_EQ(nullptr, devices.RemoveListObject(&empty));
        EXPECT_EQ(nullptr, devices.RemoveListObject(nullptr));
    }
    EXPECT_EQ(0, SDevice::live);
}
