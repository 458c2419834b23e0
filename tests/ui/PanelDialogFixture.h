// The main dialog in a real (offscreen) window, with its working folder, scripted boxes and
// file dialogs, and programs that only record how they were started.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "AppTest.h"
#include "ClientSocket.h"
#include "RecordedBoxes.h"
#include "ScratchFiles.h"
#include "platform/ScriptedAnswers.h"
#include "platform/qt/DialogTestAccess.h"
#include "ui/PanelDlg.h"

class PanelDialogTest : public kvtest::AppTest<> {
protected:
    void SetUp() override {
        kvtest::PointClientAt(m_folder / "no-server.sock");
        m_serverProgram = WriteRecorder("mysqld");
        m_otherServerProgram = WriteRecorder("other-mysqld");
        m_adminProgram = WriteRecorder("mysqladmin");
    }
    void TearDown() override {
        m_dialog.reset();
        SetFileDialogAnswerer(nullptr);
    }

    // A program that appends "$0 $*" to <itself>.log, then runs `rest` (by default it succeeds).
    std::string WriteRecorder(const std::string& name, const std::string& rest = "") {
        return kvtest::WriteScript(m_folder / name,
                                   "printf '%s\\n' \"$0 $*\" >> \"$0.log\"\n" + rest);
    }
    static std::vector<std::string> Runs(const std::string& program) {
        return kvtest::ReadLines(program + ".log");
    }
    // Detached programs run on their own: wait until the log shows the expected number of runs.
    static std::vector<std::string> WaitForRuns(const std::string& program, std::size_t count);

    void WriteSettings(const std::string& server, const std::string& admin) {
        m_folder.Write("MySqlSettings.txt", server + "\r\n" + admin + "\r\n");
    }
    std::string Settings() const { return m_folder.Read("MySqlSettings.txt"); }
    bool SettingsExist() const { return m_folder.Exists("MySqlSettings.txt"); }

    CPanelDlg& Open() {
        m_dialog = std::make_unique<CPanelDlg>();
        EXPECT_TRUE(DialogTestAccess::Create(*m_dialog));
        return *m_dialog;
    }
    QLineEdit* Edit(int id) const {
        return qobject_cast<QLineEdit*>(DialogTestAccess::Control(*m_dialog, id));
    }
    QString StatusLine() const {
        return qobject_cast<QLabel*>(DialogTestAccess::Control(*m_dialog, IDC_STATUS))->text();
    }
    void Click(int id) const {
        auto* button = qobject_cast<QPushButton*>(DialogTestAccess::Control(*m_dialog, id));
        ASSERT_NE(button, nullptr) << "no button " << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Type(int id, const std::string& text) const {
        QLineEdit* edit = Edit(id);
        // Focus moves only in the active window; the button that had it stops being default.
        QDialog* window = DialogTestAccess::Window(*m_dialog);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    }
    std::string Shown(int id) const { return Edit(id)->text().toStdString(); }

    // Answers the next file dialogs; records what they were asked.
    void AnswerFileDialogs(const FileDialogAnswer& answer) {
        SetFileDialogAnswerer([this, answer](const FileDialogRequest& request) {
            m_fileDialogs.push_back(request);
            return answer;
        });
    }

    RecordedBoxes m_boxes;
    std::unique_ptr<CPanelDlg> m_dialog;
    std::vector<FileDialogRequest> m_fileDialogs;
    std::string m_serverProgram;
    std::string m_otherServerProgram;
    std::string m_adminProgram;
};
