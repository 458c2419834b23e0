// The one application object, reset for every test that uses it: a fresh working folder (the
// settings file's place), a bin folder that does not exist, no program paths, no server
// counted, no status line to update and no stop left running; the count is cleared again when
// the test ends, whatever it did. The reset happens before the fixture's own members are made,
// so a dialog member reads the fresh folder.
#pragma once

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "app/PanelApp.h"

namespace kvtest {

template <typename Base = testing::Test>
class AppTest : public Base {
protected:
    AppTest() {
        theApp.m_strWorkDir = m_folder.Path();
        theApp.m_strBinDir = "/opt/db/bin";
        theApp.m_strServerPath = "";
        theApp.m_strAdminPath = "";
        theApp.m_nServerRunning = 0;
        theApp.m_updateStatusLine = nullptr;
        theApp.m_leftStops.clear();
    }
    ~AppTest() override {
        theApp.m_nServerRunning = 0;
        theApp.m_updateStatusLine = nullptr;
        theApp.m_leftStops.clear();
    }

    ScratchFolder m_folder;  // named like every test folder, so scripts/test clears leftovers
};

}  // namespace kvtest
