// The main dialog on a screen scaled by two (QT_SCALE_FACTOR=2, set by the build for this
// program): every label, button, edit box and tree row still shows its whole text.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTreeView>

#include "PanelDialogFixture.h"

namespace {

class ScaleTest : public PanelDialogTest {
protected:
    void SetUp() override {
        // The base comes first: it points the client away from any server and writes the recorder
        // programs.
        PanelDialogTest::SetUp();
        // GTEST_SKIP returns from SetUp and the test body does not run, so no test meets a null
        // window.
        if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("2")) {
            GTEST_SKIP() << "run with QT_SCALE_FACTOR=2, as ctest does";
        }
        CPanelDlg& dialog = Open();
        window = DialogTestAccess::Window(dialog);
        // Long texts of each kind the tree holds.
        dialog.AddItemToTree("Uptime: 3600  Threads: 1  Questions: 40  Slow queries: 0", 0, 0);
        dialog.AddItemToTree("MySQL Databases", 0, 1);
        dialog.AddItemToTree("korvander_demo", 1, 1);
        QCoreApplication::processEvents();
    }

    QDialog* window = nullptr;
};

// Shows that Qt really applied the factor; otherwise the fit checks would measure an unscaled
// dialog.
TEST_F(ScaleTest, TheWindowIsDrawnAtTwiceItsSize) {
    EXPECT_EQ(window->devicePixelRatio(), 2.0);
}

TEST_F(ScaleTest, EveryControlsTextFitsInsideIt) {
    int checked = 0;
    // Direct children only, which leaves out the inner parts of compound widgets, such as the
    // tree's viewport.
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QFontMetrics metrics = control->fontMetrics();
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            // The style works out the area left for the text inside the button's frame from this
            // option.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            // Measured as the button draws it: "&" marks a mnemonic and takes no room.
            const QSize needed = metrics.size(Qt::TextShowMnemonic, button->text());
            const std::string text = button->text().toStdString();
            EXPECT_LE(needed.width(), room.width()) << text;
            EXPECT_LE(needed.height(), room.height()) << text;
        } else if (auto* label = qobject_cast<QLabel*>(control)) {
            const QRect room = label->contentsRect();
            // Wrapped to the label's width, a text that is too long grows downwards until its
            // rectangle leaves the room.
            const QRect needed = metrics.boundingRect(
                room, int(label->alignment()) | Qt::TextWordWrap, label->text());
            EXPECT_TRUE(room.contains(needed))
                << label->text().toStdString() << " needs " << needed.width() << " x "
                << needed.height() << ", has " << room.width() << " x " << room.height();
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // Only the height counts, since an edit box scrolls a long path sideways.
            EXPECT_GE(edit->height(), edit->minimumSizeHint().height())
                << edit->text().toStdString();
        } else if (auto* tree = qobject_cast<QTreeView*>(control)) {
            const QModelIndex first = tree->model()->index(0, 0);
            EXPECT_TRUE(first.isValid());
            EXPECT_GE(tree->visualRect(first).height(), metrics.height());
            // Room for at least ten lines of text, not just for the rows added in SetUp.
            EXPECT_GE(tree->viewport()->height(), 10 * metrics.height());
        } else {
            // Other widgets skip the count, so they cannot make up the number required below.
            continue;
        }
        ++checked;
    }
    // Without this, a search that found no controls would pass unnoticed.
    EXPECT_GE(checked, 12) << "the dialog's controls were not found";
}

}  // namespace
