#include <string>
#include <vector>

#include "CaseNames.h"
#include "TreeFixture.h"
#include "TreeItems.h"
#include "platform/TreeStore.h"

namespace {

struct Insert {
    const char* text;
    int level;
    int hasChildren;
};

struct ShapeCase {
    const char* name;
    std::vector<Insert> inserts;
    const char* expected;  // as Describe() writes it
};

// Test lists show the case's name, not its bytes.
void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.name;
}

class TreeShape : public TreeTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(TreeShape, ItemsHangUnderTheLastParentOneLevelUp) {
    for (const Insert& insert : GetParam().inserts) {
        m_builder.Add(insert.text, insert.level, insert.hasChildren);
    }
    EXPECT_EQ(Describe(Tree()), GetParam().expected);
}

const ShapeCase kShapes[] = {
    {"RootsInCallOrder", {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 0}}, "a\nb [+]\nc\n"},
    {"FlagWithoutChildrenStays", {{"db", 0, 1}, {"empty", 1, 1}}, "db [+]\n  empty [+]\n"},
    {"SecondParentTakesOver",
     {{"root", 0, 1}, {"A", 1, 1}, {"a1", 2, 0}, {"B", 1, 1}, {"b1", 2, 0}},
     "root [+]\n  A [+]\n    a1\n  B [+]\n    b1\n"},
    {"LeafNeverBecomesParent",
     {{"root", 0, 1}, {"P", 1, 1}, {"leaf", 1, 0}, {"child", 2, 0}},
     "root [+]\n  P [+]\n    child\n  leaf\n"},
    {"AnyNonZeroFlagCounts", {{"r", 0, -7}, {"c", 1, 0}}, "r [+]\n  c\n"},
    {"LevelZeroIsRootWhateverTheStackHolds",
     {{"r", 0, 1}, {"c", 1, 1}, {"again", 0, 0}, {"deep", 2, 0}},
     "r [+]\n  c [+]\n    deep\nagain\n"},
    // Levels outside the stack are pulled to its ends: below 0 is a root, above 99 hangs
    // under the parent of level 98.
    {"NegativeLevelIsRoot",
     {{"r", 0, 1}, {"neg", -5, 1}, {"under", 1, 0}},
     "r [+]\nneg [+]\n  under\n"},
    {"LevelPastTheStackStaysInside",
     {{"r", 0, 1}, {"x", 98, 1}, {"far", 150, 1}, {"farther", 1000, 0}},
     "r [+]\nx [+]\n  far [+]\n  farther\n"},
};

INSTANTIATE_TEST_SUITE_P(, TreeShape, testing::ValuesIn(kShapes), kvtest::CaseName());

// Whichever layer a row is written through, the tree keeps a copy of its text: the caller
// reuses one buffer at once, and texts of every length come back whole. Long texts need
// blocks of their own and land between short ones in the same chunk; the fillers after them
// fill several chunks.
struct CopyCase {
    const char* name;
    enum { kTreeStore, kTreeCtrl, kTreeBuilder } writer;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class TextIsCopied : public TreeTest, public testing::WithParamInterface<CopyCase> {
protected:
    void Append(const std::string& text) {
        switch (GetParam().writer) {
            case CopyCase::kTreeStore:
                m_store.Append(TreeStore::kTop, text, false);
                break;
            case CopyCase::kTreeCtrl:
                kvtest::Insert(m_tree, TVI_ROOT, text.c_str(), false);
                break;
            case CopyCase::kTreeBuilder:
                m_builder.Add(text.c_str(), 0, 0);
                break;
        }
    }
    std::vector<std::string> TopTexts() const {
        switch (GetParam().writer) {
            case CopyCase::kTreeStore: {
                std::vector<std::string> texts;
                for (std::size_t i = 0; i < m_store.ChildCount(TreeStore::kTop); ++i) {
                    texts.emplace_back(m_store.Text(m_store.Child(TreeStore::kTop, i)));
                }
                return texts;
            }
            case CopyCase::kTreeCtrl:
                return Texts(ReadTree(m_tree));
            case CopyCase::kTreeBuilder:
                break;
        }
        return Texts(Tree());
    }

    TreeStore m_store;
};

TEST_P(TextIsCopied, SoOneBufferServesTextsOfEveryLength) {
    const std::vector<std::size_t> lengths = {0, 1, 30, 70000, 5, 5000, 65536, 3, 200000, 17};
    std::string buffer;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        buffer.assign(lengths[i], static_cast<char>('a' + i));
        Append(buffer);
        buffer.assign(buffer.size(), '#');  // the caller reuses its buffer at once
    }
    for (int round = 0; round < 3000; ++round) {
        Append("filler text of a usual length");
    }
    const std::vector<std::string> texts = TopTexts();
    ASSERT_EQ(texts.size(), lengths.size() + 3000);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(texts[i], std::string(lengths[i], static_cast<char>('a' + i))) << "item " << i;
    }
    EXPECT_EQ(texts.back(), "filler text of a usual length");
}

const CopyCase kCopyCases[] = {
    {"TreeStore", CopyCase::kTreeStore},
    {"TreeCtrl", CopyCase::kTreeCtrl},
    {"TreeBuilder", CopyCase::kTreeBuilder},
};

INSTANTIATE_TEST_SUITE_P(, TextIsCopied, testing::ValuesIn(kCopyCases), kvtest::CaseName());

TEST_F(TreeTest, ClearingAndBuildingAgainGivesTheSameTree) {
    const auto build = [this] {
        m_builder.Add("Databases", 0, 1);
        m_builder.Add("db1", 1, 1);
        m_builder.Add("t1", 2, 1);
        m_builder.Add("3 rows", 3, 0);
        m_builder.Add("db2", 1, 1);
    };
    build();
    const std::vector<TreeNode> first = Tree();
    m_builder.Clear();
    EXPECT_TRUE(Tree().empty());
    build();
    EXPECT_EQ(Tree(), first) << Describe(Tree());
}

// A stale parent from before the clear must not adopt the first deep item of the next build.
TEST_F(TreeTest, NoParentSurvivesAClear) {
    m_builder.Add("old", 0, 1);
    m_builder.Add("old child", 1, 1);
    m_builder.Clear();
    m_builder.Add("new", 0, 0);
    m_builder.Add("orphan", 2, 0);
    EXPECT_EQ(Describe(Tree()), "new\norphan\n");
}

}  // namespace
