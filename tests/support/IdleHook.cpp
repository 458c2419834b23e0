#include "IdleHook.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/Command.h"

namespace kvtest {

namespace {

// The hook is a plain function: it finds the test's object here.
IdleHook* g_current = nullptr;

}  // namespace

IdleHook::IdleHook() {
    EXPECT_EQ(g_current, nullptr) << "one idle hook at a time";
    g_current = this;
    SetWaitIdleHook(&IdleHook::OnSlice);
}

IdleHook::~IdleHook() {
    SetWaitIdleHook(nullptr);
    g_current = nullptr;
    ClearLeaveRequest();
}

void IdleHook::Restart() {
    m_calls = 0;
    m_actionAt = 0;
    m_action = nullptr;
}

void IdleHook::At(int slice, std::function<void()> action) {
    m_actionAt = m_calls + slice;
    m_action = std::move(action);
}

void IdleHook::LeaveAt(int slice) {
    At(slice, &RequestLeave);
}

void IdleHook::OnSlice() {
    IdleHook& hook = *g_current;
    if (++hook.m_calls == hook.m_actionAt && hook.m_action) {
        hook.m_action();
    }
}

}  // namespace kvtest
