// The walk over a real tree control under Xvfb: pre-order from the root's first child, collapsed
// branches included, the root never visited.
#include "QelTreeItemIterator.h"
#include "WxXvfb.h"

#include <wx/frame.h>
#include <wx/treectrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class TreeItemIteratorTest : public WxXvfbTest
{
protected:
    void SetUp() override
    {
        WxXvfbTest::SetUp();
        if (IsSkipped())
            return;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "Tree");
    }
    std::vector<std::string> Walk(wxTreeCtrl* tree)
    {
        std::vector<std::string> labels;
        for (CQelTreeItemIterator it(tree); !it.AtEnd(); it.Next())
            labels.push_back(tree->GetItemText(it.GetItem()).ToStdString());
        return labels;
    }

    wxFrame* m_pFrame = nullptr;  // destroyed with the top-level windows
};

TEST_F(TreeItemIteratorTest, WalksEveryItemInPreOrder)
{
    for (long style : {wxTR_DEFAULT_STYLE, wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT})
    {
        wxTreeCtrl* tree = new wxTreeCtrl(m_pFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        // An empty tree, and one of the root alone, have nothing to visit.
        EXPECT_TRUE(CQelTreeItemIterator(tree).AtEnd());
        const wxTreeItemId root = tree->AddRoot("root");
        EXPECT_TRUE(CQelTreeItemIterator(tree).AtEnd());

        const wxTreeItemId a = tree->AppendItem(root, "A");
        const wxTreeItemId a1 = tree->AppendItem(a, "A1");
        tree->AppendItem(tree->AppendItem(a1, "A1a"), "A1a*");
        tree->AppendItem(a, "A2");
        tree->AppendItem(root, "B");
        const wxTreeItemId c = tree->AppendItem(root, "C");
        tree->AppendItem(tree->AppendItem(c, "C1"), "C1a");
        tree->Collapse(a);
        EXPECT_EQ((std::vector<std::string>{"A", "A1", "A1a", "A1a*", "A2", "B", "C", "C1", "C1a"}), Walk(tree)) << style;

        // At the end it stays there.
        CQelTreeItemIterator it(tree);
        while (!it.AtEnd())
            it.Next();
        it.Next();
        EXPECT_TRUE(it.AtEnd());
        EXPECT_FALSE(it.GetItem().IsOk());
        tree->Destroy();
    }
    EXPECT_TRUE(CQelTreeItemIterator(nullptr).AtEnd());
}
}  // namespace
