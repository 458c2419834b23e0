// The waits' idle hook for a test: it stands in for the window's events between the slices of
// a wait, counting the slices and doing, at a chosen one, what an event would (ask to leave
// the command, free a lock). One at a time; it is removed, and any leave request cleared, when
// it goes.
#pragma once

#include <functional>

namespace kvtest {

class IdleHook {
public:
    IdleHook();
    ~IdleHook();
    IdleHook(const IdleHook&) = delete;
    IdleHook& operator=(const IdleHook&) = delete;

    // The slices seen since the hook was made or last restarted.
    int Calls() const { return m_calls; }
    // Counts from zero again, with nothing to do at any slice.
    void Restart();
    // Runs `action` once, at the `slice`th slice from now (1: the next one).
    void At(int slice, std::function<void()> action);
    // Asks to leave the running command at the `slice`th slice from now, as Escape would.
    void LeaveAt(int slice);

private:
    static void OnSlice();

    int m_calls = 0;
    int m_actionAt = 0;
    std::function<void()> m_action;
};

}  // namespace kvtest
