// The window as the template describes it: sizes in dialog units, flags, names, icons,
// placement and painting.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "LayerTestDialog.h"
#include "platform/Resources.h"
#include "platform/WinApp.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/IconData.h"

namespace {

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        int value, numerator, denominator, expected;
    };
    const Case cases[] = {
        {7, 6, 4, 11},   {5, 6, 4, 8},   {1, 2, 4, 1}, {3, 13, 8, 5},  {462, 7, 4, 809},
        {-7, 6, 4, -11}, {-1, 2, 4, -1}, {0, 9, 4, 0}, {10, 1, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.value, c.numerator, c.denominator), c.expected)
            << c.value << "*" << c.numerator << "/" << c.denominator;
    }
}

// The horizontal unit is the letters' average width rounded half up; the vertical one is the
// font's height; a font that measures nothing gets the fallback.
TEST(DialogUnits, BaseUnitsFromTheAlphabetWidthAndFontHeight) {
    struct Case {
        int alphabetWidth, fontHeight, x, y;
    };
    const Case cases[] = {
        {312, 13, 6, 13},  // an average of exactly 6
        {324, 13, 6, 13},  // 6.23: down
        {325, 16, 6, 16},  // 6.25: twice the average is truncated to 12 first
        {338, 13, 7, 13},  // 6.5: up
        {350, 15, 7, 15},  // 6.73: up
        {52, 4, 1, 4},     // small fonts work the same way
        {26, 9, 1, 9},     // 0.5 rounds up to 1
        {25, 13, 6, 13},   // below 0.5 wide: the fallback
        {0, 13, 6, 13},   {-52, 13, 6, 13}, {312, 0, 6, 13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BaseUnitsFrom(c.alphabetWidth, c.fontHeight), (DialogBaseUnits{c.x, c.y}))
            << c.alphabetWidth << " wide, " << c.fontHeight << " high";
    }
}

TEST(DialogUnits, AFontIsMeasuredByItsLettersAndHeight) {
    QFont font = QApplication::font();
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    const DialogBaseUnits units = MeasureBaseUnits(font);
    EXPECT_EQ(units, BaseUnitsFrom(metrics.horizontalAdvance(
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                                   metrics.height()));
    EXPECT_GT(units.x, 0);
}

TEST(DialogUnits, TheOldDialogFontBecomesTheApplicationsSansSerif) {
    DialogTemplate dialog{};
    dialog.style = 0x40;  // DS_SETFONT
    dialog.fontPointSize = 8;
    dialog.fontName = "MS Sans Serif";
    const QFont font = DialogFont(dialog);
    EXPECT_EQ(font.family(), QApplication::font().family());
    EXPECT_EQ(font.pointSize(), 8);
    EXPECT_FALSE(font.bold());
}

TEST_F(OpenDialogTest, ControlsArePlacedInDialogUnitsOfTheDialogsFont) {
    const DialogBaseUnits units = MeasureBaseUnits(Window()->font());
    auto x = [&](int dlu) { return MulDiv(dlu, units.x, 4); };
    auto y = [&](int dlu) { return MulDiv(dlu, units.y, 8); };
    struct Case {
        int id, dx, dy, dcx, dcy;
    };
    const Case cases[] = {
        {IDC_NAME, 47, 7, 93, 14},        {IDC_MAPPED, 145, 7, 49, 14},
        {IDC_BASE_ONLY, 145, 23, 49, 13}, {IDC_UNMAPPED, 145, 39, 49, 15},
        {IDC_STATUS, 7, 27, 133, 9},      {IDC_TREE, 7, 57, 187, 40},
        {IDOK, 75, 101, 50, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Control(c.id)->geometry(), QRect(x(c.dx), y(c.dy), x(c.dcx), y(c.dcy)))
            << "control " << c.id;
    }
    EXPECT_EQ(Window()->size(), QSize(x(201), y(123)));
}

// The template's label is drawn too narrow for its text: it grows up to the edit box.
TEST_F(OpenDialogTest, AOneLineLabelTooNarrowForItsTextGrowsUpToItsNeighbour) {
    auto* label = Window()->findChildren<QLabel*>().first();
    ASSERT_EQ(label->text(), "Your name:");
    const QFontMetrics metrics(label->font());
    EXPECT_FALSE(label->wordWrap());
    EXPECT_GT(label->width(), MulDiv(20, MeasureBaseUnits(Window()->font()).x, 4));
    EXPECT_GE(label->width(), std::min(metrics.horizontalAdvance(label->text()),
                                       Control(IDC_NAME)->x() - 1 - label->x()));
    EXPECT_LT(label->geometry().right(), Control(IDC_NAME)->x());
}

TEST_F(OpenDialogTest, WindowHasAFixedSizeAMinimiseButtonAndNoMaximiseButton) {
    EXPECT_EQ(Window()->minimumSize(), Window()->maximumSize());
    const Qt::WindowFlags flags = Window()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);  // a taskbar entry of its own
    EXPECT_EQ(Window()->windowTitle(), "Layer Test");
}

TEST_F(OpenDialogTest, WindowIsCentredOnTheScreen) {
    const QRect area = Window()->screen()->availableGeometry();
    EXPECT_LE(std::abs(Window()->geometry().center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(Window()->geometry().center().y() - area.center().y()), 1);
}

// What a screen reader is told: each control's name and role, as the accessibility bridge
// hands them out; a status line is named by what it shows now.
TEST_F(OpenDialogTest, EveryControlCarriesANameForAssistiveTools) {
    dialog.m_strStatus = "Ready";
    dialog.UpdateData(FALSE);
    const struct {
        int id;
        const char* name;
        QAccessible::Role role;
    } cases[] = {
        {IDC_MAPPED, "Mapped", QAccessible::Button},  // without the mnemonic
        {IDOK, "Close", QAccessible::Button},
        {IDC_NAME, "Your name:", QAccessible::EditableText},  // the label on its left
        {IDC_TREE, "Tree view", QAccessible::Tree},
        {IDC_STATUS, "Ready", QAccessible::StaticText},
    };
    for (const auto& c : cases) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(c.id));
        EXPECT_NE(accessible, nullptr) << "control " << c.id;
        if (accessible != nullptr) {
            EXPECT_EQ(accessible->text(QAccessible::Name), c.name) << "control " << c.id;
            EXPECT_EQ(accessible->role(), c.role) << "control " << c.id;
        }
    }
    // The label stands for the edit box: the box takes its name from it.
    auto* label = qobject_cast<QLabel*>(Window()->findChildren<QLabel*>().first());
    EXPECT_EQ(label->buddy(), Control(IDC_NAME));
}

TEST_F(OpenDialogTest, TreeViewIsReadOnlyWithRootDecorationAndNoDragging) {
    auto* tree = ControlAs<QTreeView>(IDC_TREE);
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_TRUE(tree->rootIsDecorated());
    EXPECT_FALSE(tree->dragEnabled());
    EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(OpenDialogTest, IconsOfTheGroupBecomeTheWindowIcon) {
    const HICON icon = AfxGetApp()->LoadIcon(IDI_TEST);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(AfxGetApp()->LoadIcon(IDI_TEST), icon);  // loaded once, kept
    EXPECT_EQ(AfxGetApp()->LoadIcon(999), nullptr);

    EXPECT_EQ(dialog.SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(dialog.SetIcon(icon, FALSE), nullptr);
    EXPECT_EQ(dialog.SetIcon(icon, FALSE), icon);  // the previous one comes back
    const QList<QSize> sizes = Window()->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

// The big icon of one group and the small one of another make one window icon, each image at
// its own size.
TEST_F(OpenDialogTest, BigAndSmallIconsFromTwoGroupsBothReachTheWindow) {
    const HICON large = AfxGetApp()->LoadIcon(IDI_LARGE);
    const HICON small = AfxGetApp()->LoadIcon(IDI_SMALL);
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    dialog.SetIcon(large, TRUE);
    dialog.SetIcon(small, FALSE);
    const QIcon shown = Window()->windowIcon();
    EXPECT_EQ(shown.availableSizes(), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
    for (const int id : {IDI_LARGE, IDI_SMALL}) {
        const QImage image = ReadIconFile(QString::fromUtf8(FindIconFile(id))).at(0);
        EXPECT_EQ(shown.pixmap(image.size(), 1.0).toImage().convertToFormat(image.format()), image)
            << "icon " << id;
    }
}

TEST_F(OpenDialogTest, MinimisingAndRestoringKeepsPlaceAndSize) {
    WINDOWPLACEMENT before;
    before.length = sizeof before;
    ASSERT_TRUE(dialog.GetWindowPlacement(&before));
    EXPECT_EQ(before.showCmd, SW_SHOWNORMAL);
    EXPECT_FALSE(dialog.IsIconic());

    WINDOWPLACEMENT minimise = before;
    minimise.flags = 0;
    minimise.showCmd = SW_MINIMIZE;
    ASSERT_TRUE(dialog.SetWindowPlacement(&minimise));
    EXPECT_TRUE(dialog.IsIconic());

    WINDOWPLACEMENT restore = before;
    restore.showCmd = SW_RESTORE;
    ASSERT_TRUE(dialog.SetWindowPlacement(&restore));
    EXPECT_FALSE(dialog.IsIconic());
    WINDOWPLACEMENT after;
    ASSERT_TRUE(dialog.GetWindowPlacement(&after));
    EXPECT_EQ(after.rcNormalPosition.left, before.rcNormalPosition.left);
    EXPECT_EQ(after.rcNormalPosition.top, before.rcNormalPosition.top);
    EXPECT_EQ(after.rcNormalPosition.right, before.rcNormalPosition.right);
    EXPECT_EQ(after.rcNormalPosition.bottom, before.rcNormalPosition.bottom);
    RECT client;
    dialog.GetClientRect(&client);
    EXPECT_EQ(QSize(int(client.right), int(client.bottom)), Window()->size());
}

TEST_F(OpenDialogTest, PaintingGoesThroughTheMapAndDefaultPaintsAsUsual) {
    const QImage image = Window()->grab().toImage();
    EXPECT_GE(dialog.paints, 1);
    // Default() let Qt paint: the dialog's background is there, not left blank.
    EXPECT_EQ(image.pixelColor(2, 2), Window()->palette().color(QPalette::Window));
}

TEST_F(OpenDialogTest, APaintHandlerDrawsTheIconThroughCPaintDC) {
    dialog.paintIcon = AfxGetApp()->LoadIcon(IDI_TEST);
    const QImage image = Window()->grab().toImage();
    // The test icon's first row of letters starts with bright red at (1, 1).
    EXPECT_EQ(image.pixelColor(4 + 1, 4 + 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(4 + 0, 4 + 0), Window()->palette().color(QPalette::Window));
}

TEST(PaintDC, DrawsNothingOutsideAPaintEvent) {
    LayerTestDialog dialog;
    ASSERT_TRUE(DialogTestAccess::Create(dialog));
    CPaintDC outside(&dialog);
    EXPECT_EQ(outside.GetSafeHdc(), nullptr);
    EXPECT_FALSE(outside.DrawIcon(0, 0, AfxGetApp()->LoadIcon(IDI_TEST)));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
}

}  // namespace
