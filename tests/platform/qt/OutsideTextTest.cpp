// Text from outside (a server's names, a path, a program's lines) in every widget of ours that
// shows it: it shows as the characters it holds, never as markup, and a long one leaves the
// window usable. A name that looks like an image of a FIFO would freeze the window for good if
// it were taken as markup: the FIFO tells whether anything opened it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LayerTestDialog.h"
#include "PendingEvents.h"
#include "ScratchFolder.h"
#include "TreeItems.h"
#include "platform/BusyNote.h"
#include "platform/ScriptedAnswers.h"
#include "platform/WaitNotice.h"
#include "platform/WinApp.h"

namespace {

// A FIFO with a writer that waits for readers: anything that opens it to read is seen, and
// gets an empty file at once, however often it opens it, rather than hanging the test.
class WatchedFifo {
public:
    explicit WatchedFifo(std::string path) : m_path(std::move(path)) {
        EXPECT_EQ(mkfifo(m_path.c_str(), 0600), 0);
        m_writer = std::thread([this] {
            while (!m_releasing) {
                const int fd = open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
                if (!m_releasing) {
                    ++m_opens;  // before the close that lets the reader go on
                }
                close(fd);
            }
        });
    }
    ~WatchedFifo() {
        m_releasing = true;
        const int fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        close(fd);
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    const std::string& Path() const { return m_path; }
    int Opens() const { return m_opens; }

private:
    std::string m_path;
    std::atomic<int> m_opens = 0;
    std::atomic<bool> m_releasing = false;
    std::thread m_writer;
};

struct Hostile {
    const char* name;
    std::string text;
};

class OutsideText : public OpenDialogTest {
protected:
    std::vector<Hostile> Names() const {
        return {
            {"markup that reads a file", "<img src=" + m_fifo.Path() + ">"},
            {"markup that draws bold", "<b>bold</b> &lt;x&gt;"},
            {"a right-to-left override",
             "a_\xe2\x80\xae"
             "rtl"},
            {"a line separator", "one\xe2\x80\xa8two"},
            {"5,000 characters", std::string(5000, 'n')},
        };
    }

    // Painted as the screen would show it, which is when markup would be read.
    void Paint(QWidget* widget) const {
        const int before = m_fifo.Opens();
        widget->grab();
        EXPECT_EQ(m_fifo.Opens(), before) << "the text was taken as markup";
    }
    // Its buttons stay on the screen, however long the text.
    static void ButtonsOnTheScreen(const QWidget* window) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
        EXPECT_FALSE(buttons.isEmpty());
        for (const QPushButton* button : buttons) {
            const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
            EXPECT_TRUE(screen.contains(shown))
                << button->text().toStdString() << " is off the screen";
        }
    }
    static void ShownAsTyped(const QLabel* label, const std::string& text) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(text.c_str()));
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    kvtest::ScratchFolder m_folder{"kv-outside-text"};
    WatchedFifo m_fifo{m_folder / "fifo"};
};

// The dialog's own widgets: its labels (the status line), its edit boxes (the paths), the
// tree's items (the server's names) and the band (what a command reads).
TEST_F(OutsideText, TheDialogsWidgetsShowItAsTyped) {
    QDialog* window = Window();
    const QSize size = window->size();
    auto* view = window->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    CString reading = "Reading.";  // what the band says, one hostile name after another
    const BusyNote note(
        &dialog, [&reading] { return reading; }, "Leave.");
    QLabel* band = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        band = window->findChild<QLabel*>(QStringLiteral("busyNote"));
        return band != nullptr && band->isVisible();
    })) << "the band never showed";
    for (const Hostile& hostile : Names()) {
        SCOPED_TRACE(hostile.name);
        const QString shown = QString::fromUtf8(hostile.text.c_str());
        dialog.m_strStatus = hostile.text;
        dialog.m_strName = hostile.text;
        dialog.UpdateData(FALSE);
        ShownAsTyped(ControlAs<QLabel>(IDC_STATUS), hostile.text);
        EXPECT_EQ(ControlAs<QLineEdit>(IDC_NAME)->text(), shown);
        dialog.m_tree.DeleteAllItems();
        kvtest::Insert(dialog.m_tree, TVI_ROOT, hostile.text.c_str(), false);
        EXPECT_TRUE(kvtest::RunPendingEvents());  // the view hears of the items in bursts
        EXPECT_EQ(view->model()->index(0, 0).data().toString(), shown);

        reading = hostile.text;
        EXPECT_TRUE(QTest::qWaitFor([&] { return band->text() == shown + " Leave."; }))
            << "the band did not follow";
        ShownAsTyped(band, hostile.text + " Leave.");
        EXPECT_TRUE(view->geometry().contains(band->geometry())) << "the band left the tree";
        Paint(window);
        EXPECT_EQ(window->size(), size) << "the dialog changed its size";
    }
}

// The windows of their own: a message box, and the window that shows the wait at exit. The
// dialog is hidden, as at exit (a window of ours that shows would keep the wait's window away).
TEST_F(OutsideText, TheBoxesAndTheExitsWindowShowItAsTyped) {
    Window()->hide();
    SetMessageBoxAnswerer(nullptr);
    for (const Hostile& hostile : Names()) {
        SCOPED_TRACE(hostile.name);
        bool seen = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            look.stop();
            seen = true;
            EXPECT_EQ(box->text(), QString::fromUtf8(hostile.text.c_str()));
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            Paint(box);
            ButtonsOnTheScreen(box);
            box->accept();
        });
        look.start(10);
        AfxMessageBox(hostile.text.c_str());
        EXPECT_TRUE(seen) << "no box showed";

        const WaitNotice notice(hostile.text);
        QDialog* shown = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<QDialog*>(top);
                    candidate != nullptr && candidate->isVisible()) {
                    shown = candidate;
                }
            }
            return shown != nullptr;
        })) << "the wait's window never showed";
        ShownAsTyped(shown->findChild<QLabel*>(), hostile.text);
        Paint(shown);
        ButtonsOnTheScreen(shown);
    }
}

}  // namespace
