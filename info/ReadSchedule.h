// The order of a refresh's table reads over several connections, in one place and free of the
// client library: tables are added in the order they are written (the catalogue's); each
// reader, on a thread of its own, is handed the first table not yet started, but never one
// too far ahead of the table the writing waits for; the writing takes the outcomes back in
// the order added, whichever reader finished first. What waits to be written is bounded, in
// tables and in bytes, so a reader far ahead waits and memory stays flat.
//
// The outcome of a table sets what is handed out after it: a database found gone stops its
// remaining tables (they are passed over, never started), a lost connection stops everything
// after its table (the writing ends there). Stop ends the hand-out at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "info/TableRead.h"
#include "platform/Descriptor.h"

class ReadSchedule {
public:
    struct Limits {
        std::size_t tablesAhead = 1024;      // beyond the one the writing waits for
        std::size_t bytesAhead = 16u << 20;  // outcomes read and not yet taken
    };
    using Ticket = std::size_t;  // a table's place in the order, from 0
    struct Handout {
        Ticket ticket;
        std::string database;
        std::string table;
        std::atomic<std::uint64_t>* rows;  // the reader counts the rows read so far here
    };

    ReadSchedule();
    explicit ReadSchedule(Limits limits);
    ReadSchedule(const ReadSchedule&) = delete;
    ReadSchedule& operator=(const ReadSchedule&) = delete;

    // The writing's side, on one thread.

    // `database` tells the databases apart; tables of one database are added one after
    // another.
    Ticket Add(std::string database, std::string table);
    // Added, not yet handed out, nor passed over.
    std::size_t Unstarted() const;
    // Of those, how many a reader asking now would be handed, one after another.
    std::size_t HandableNow() const;
    // The next table in order: its place, whether its outcome has come, how many of its rows
    // have been read so far (valid until it is taken). Null when none is left to take.
    std::optional<Ticket> Next() const;
    bool NextReady() const;
    const std::atomic<std::uint64_t>* NextRows() const;
    // The next outcome in order; only once NextReady().
    TableRead Take();
    // Readable once an outcome has come, or Notify was called, since the last Drain.
    int ReadyDescriptor() const { return m_ready.get(); }
    void Drain();
    void Notify();
    // The tables of `database` not yet taken are passed over: never started, never taken.
    void PassOver(const std::string& database);
    // No table is handed out any more; readers waiting for one are let go.
    void Stop();

    // The readers' side, on any thread.

    // The next table to read: waits until there is one within the bounds; nothing once
    // stopped.
    std::optional<Handout> HandOut();
    void Done(Ticket ticket, TableRead read);

private:
    enum class State { waiting, reading, done, passedOver };
    struct Slot {
        std::string database;
        std::string table;
        State state = State::waiting;
        TableRead read;
        std::size_t bytes = 0;  // of `read`, counted when it came
        std::atomic<std::uint64_t> rows{0};
    };

    Slot& At(Ticket ticket) { return m_slots[ticket - m_first]; }
    const Slot& At(Ticket ticket) const { return m_slots[ticket - m_first]; }
    Ticket End() const { return m_first + m_slots.size(); }
    void PassOverRestOfDatabase(Ticket gone);
    void SkipPassedOver();
    bool MayHandOut(Ticket ticket) const;

    const Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Slot> m_slots;  // from the next table to take; a deque never moves its slots
    Ticket m_first = 0;        // the ticket of m_slots.front()
    Ticket m_nextStart = 0;    // no table before it waits to be handed out
    std::size_t m_bytesDone = 0;
    std::optional<Ticket> m_lostAt;  // nothing after it is handed out
    bool m_stopped = false;
    Descriptor m_ready;
};
