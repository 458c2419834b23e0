// A session manager's messages reach the program only between commands: while a long command
// lets events through, the connection to the manager is left unread, and what the manager
// sent meanwhile is read once the command has ended. Here the test holds the connection to a
// real (test) session manager itself, as Qt's platform plugin does on a desktop.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/Busy.h"
#include "platform/qt/SessionEnd.h"

// Last: the X headers define Bool and Status as macros.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

class SessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        m_manager.start(KV_TEST_SESSION_MANAGER, {m_folder.filePath("sm")});
        ASSERT_TRUE(m_manager.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_manager.canReadLine(); }, 10000));
        const QByteArray listening = m_manager.readLine().trimmed();
        ASSERT_TRUE(listening.startsWith("listening ")) << listening.constData();
        // No authentication data: the test manager lets clients in without it.
        qputenv("ICEAUTHORITY", m_folder.filePath("none").toLocal8Bit());

        InstallSessionEndHandling();
        SmcCallbacks callbacks{};
        callbacks.save_yourself.callback = &SessionManagerTest::OnSaveYourself;
        callbacks.save_yourself.client_data = this;
        callbacks.die.callback = [](SmcConn, SmPointer) {};
        callbacks.save_complete.callback = [](SmcConn, SmPointer) {};
        callbacks.shutdown_cancelled.callback = [](SmcConn, SmPointer) {};
        char error[256] = "";
        char* clientId = nullptr;
        QByteArray address = listening.mid(10);
        m_connection = SmcOpenConnection(address.data(), nullptr, SmProtoMajor, SmProtoMinor,
                                         SmcSaveYourselfProcMask | SmcDieProcMask |
                                             SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask,
                                         &callbacks, nullptr, &clientId, sizeof error, error);
        std::free(clientId);
        ASSERT_NE(m_connection, nullptr) << error;
        IceConn ice = SmcGetIceConnection(m_connection);
        m_notifier =
            std::make_unique<QSocketNotifier>(IceConnectionNumber(ice), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated,
                         [ice] { IceProcessMessages(ice, nullptr, nullptr); });
    }

    void TearDown() override {
        m_notifier.reset();
        if (m_connection != nullptr) {
            SmcCloseConnection(m_connection, 0, nullptr);
        }
        m_manager.closeWriteChannel();
        m_manager.waitForFinished(5000);
    }

    static void OnSaveYourself(SmcConn connection, SmPointer self, int, Bool, int, Bool) {
        ++static_cast<SessionManagerTest*>(self)->m_saveRequests;
        SmcSaveYourselfDone(connection, True);
    }

    void LogOut() {
        m_manager.write("logout\n");
        ASSERT_TRUE(m_manager.waitForBytesWritten(5000));
    }

    QTemporaryDir m_folder{QDir::tempPath() + "/kv-sm-XXXXXX"};
    QProcess m_manager;
    SmcConn m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_saveRequests = 0;
};

TEST_F(SessionManagerTest, ALogOutDuringACommandIsReadWhenTheCommandEnds) {
    {
        BusyScope busy;
        LogOut();
        // The command lets events through, as a long one does between its steps.
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(50);
            KeepWindowAlive();
        }
        EXPECT_EQ(m_saveRequests, 0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_saveRequests == 1; }, 5000));

    LogOut();  // between commands it is read at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_saveRequests == 2; }, 5000));
}

TEST_F(SessionManagerTest, ALogOutWhileABoxIsOpenIsReadWhenItCloses) {
    QDialog box;
    QTimer::singleShot(0, &box, [&] {
        LogOut();
        QTest::qWait(400);
        EXPECT_EQ(m_saveRequests, 0);
        box.accept();
    });
    box.exec();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_saveRequests == 1; }, 5000));
}

}  // namespace
