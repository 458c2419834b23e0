#include "info/ReadSchedule.h"

#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

ReadSchedule::ReadSchedule() : ReadSchedule(Limits{}) {}

// The writing waits on the descriptor; without one it could not wait at all, so there is no
// schedule (the caller then reads on its own connection).
ReadSchedule::ReadSchedule(Limits limits)
    : m_limits(limits), m_ready(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!m_ready.valid()) {
        throw std::system_error(errno, std::generic_category(), "No descriptor for the readers");
    }
}

ReadSchedule::Ticket ReadSchedule::Add(std::string database, std::string table) {
    const std::lock_guard lock(m_mutex);
    Slot& slot = m_slots.emplace_back();
    slot.database = std::move(database);
    slot.table = std::move(table);
    m_changed.notify_all();
    return End() - 1;
}

std::size_t ReadSchedule::Unstarted() const {
    const std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_slots.begin(), m_slots.end(),
                      [](const Slot& slot) { return slot.state == State::waiting; }));
}

std::size_t ReadSchedule::HandableNow() const {
    const std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (Ticket ticket = std::max(m_nextStart, m_first); !m_stopped && ticket < End(); ++ticket) {
        if (At(ticket).state != State::waiting) {
            continue;
        }
        if (!MayHandOut(ticket)) {
            break;
        }
        ++count;
    }
    return count;
}

std::optional<ReadSchedule::Ticket> ReadSchedule::Next() const {
    const std::lock_guard lock(m_mutex);
    return m_slots.empty() ? std::nullopt : std::optional<Ticket>(m_first);
}

bool ReadSchedule::NextReady() const {
    const std::lock_guard lock(m_mutex);
    return !m_slots.empty() && m_slots.front().state == State::done;
}

const std::atomic<std::uint64_t>* ReadSchedule::NextRows() const {
    const std::lock_guard lock(m_mutex);
    return m_slots.empty() ? nullptr : &m_slots.front().rows;
}

TableRead ReadSchedule::Take() {
    const std::lock_guard lock(m_mutex);
    Slot& slot = m_slots.front();
    m_bytesDone -= slot.bytes;
    TableRead read = std::move(slot.read);
    m_slots.pop_front();
    ++m_first;
    SkipPassedOver();
    m_changed.notify_all();
    return read;
}

void ReadSchedule::Drain() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(m_ready.get(), &count, sizeof count);
}

void ReadSchedule::Notify() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_ready.get(), &one, sizeof one);
}

void ReadSchedule::PassOver(const std::string& database) {
    const std::lock_guard lock(m_mutex);
    for (Slot& slot : m_slots) {
        if (slot.database == database && slot.state != State::passedOver) {
            if (slot.state == State::done) {
                m_bytesDone -= slot.bytes;
            }
            slot.state = State::passedOver;
        }
    }
    SkipPassedOver();
    m_changed.notify_all();
}

void ReadSchedule::Stop() {
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_changed.notify_all();
}

// The table the writing waits for is always handed out, so the writing never waits for a
// bound that only its own taking could lower.
bool ReadSchedule::MayHandOut(Ticket ticket) const {
    if (m_lostAt && ticket >= *m_lostAt) {
        return false;
    }
    if (ticket == m_first) {
        return true;
    }
    return ticket - m_first < m_limits.tablesAhead && m_bytesDone < m_limits.bytesAhead;
}

std::optional<ReadSchedule::Handout> ReadSchedule::HandOut() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_stopped) {
            return std::nullopt;
        }
        m_nextStart = std::max(m_nextStart, m_first);
        while (m_nextStart < End() && At(m_nextStart).state != State::waiting) {
            ++m_nextStart;
        }
        if (m_nextStart < End() && MayHandOut(m_nextStart)) {
            Slot& slot = At(m_nextStart);
            slot.state = State::reading;
            return Handout{m_nextStart++, slot.database, slot.table, &slot.rows};
        }
        m_changed.wait(lock);
    }
}

void ReadSchedule::Done(Ticket ticket, TableRead read) {
    {
        const std::lock_guard lock(m_mutex);
        if (ticket < m_first || ticket >= End() || At(ticket).state != State::reading) {
            return;  // passed over while it was read
        }
        Slot& slot = At(ticket);
        slot.bytes = read.Bytes();
        m_bytesDone += slot.bytes;
        if (read.check.gone) {
            PassOverRestOfDatabase(ticket);
        }
        if (read.Lost()) {
            m_lostAt = std::min(m_lostAt.value_or(ticket + 1), ticket + 1);
        }
        slot.read = std::move(read);
        slot.state = State::done;
        m_changed.notify_all();
    }
    Notify();
}

void ReadSchedule::PassOverRestOfDatabase(Ticket gone) {
    const std::string& database = At(gone).database;
    for (Ticket ticket = gone + 1; ticket < End() && At(ticket).database == database; ++ticket) {
        Slot& slot = At(ticket);
        if (slot.state == State::done) {
            m_bytesDone -= slot.bytes;
        }
        slot.state = State::passedOver;
    }
}

void ReadSchedule::SkipPassedOver() {
    while (!m_slots.empty() && m_slots.front().state == State::passedOver) {
        m_slots.pop_front();
        ++m_first;
    }
}
