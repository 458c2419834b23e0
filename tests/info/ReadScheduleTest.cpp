// The order of the reads, without a server: tables are handed out in the order added, never
// too far ahead of the writing, and come back in that order whatever order they finish in;
// what a gone database or a lost connection stops, and what Stop lets go.
#include "info/ReadSchedule.h"

#include <errmsg.h>
#include <gmock/gmock.h>
#include <mysqld_error.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::ElementsAre;

TableRead Lines(const std::string& first) {
    TableRead read;
    read.lines = {first.c_str()};
    return read;
}

TableRead Gone() {
    TableRead read = TableRead::Failure(TableRead::Failed::query, ER_NO_SUCH_TABLE);
    read.checked = true;
    read.check.gone = true;
    return read;
}

// What a reader would be handed next, as "database.table", without waiting: nothing when
// none is handable now.
std::string HandOutNow(ReadSchedule& schedule) {
    if (schedule.HandableNow() == 0) {
        return "";
    }
    const std::optional<ReadSchedule::Handout> handout = schedule.HandOut();
    return handout ? handout->database + "." + handout->table : "(stopped)";
}

// The first line of every outcome still to take, in the order taken; stops at one not read.
std::vector<std::string> TakeAll(ReadSchedule& schedule) {
    std::vector<std::string> taken;
    while (schedule.NextReady()) {
        const TableRead read = schedule.Take();
        taken.push_back(read.lines.empty() ? "(failed)" : read.lines[0].str());
    }
    return taken;
}

void AddTables(ReadSchedule& schedule, const std::string& database, int count) {
    for (int i = 0; i < count; ++i) {
        std::string table = "t";
        table += std::to_string(i);
        schedule.Add(database, table);
    }
}

TEST(ReadSchedule, OutcomesComeBackInTheOrderAddedWhateverOrderTheyFinishIn) {
    ReadSchedule schedule;
    AddTables(schedule, "a", 3);
    AddTables(schedule, "b", 2);
    std::vector<ReadSchedule::Handout> handouts;
    while (schedule.HandableNow() > 0) {
        handouts.push_back(*schedule.HandOut());
    }
    ASSERT_EQ(handouts.size(), 5u);
    for (auto handout = handouts.rbegin(); handout != handouts.rend(); ++handout) {
        EXPECT_FALSE(schedule.NextReady()) << "taken before the first table was read";
        schedule.Done(handout->ticket, Lines(handout->database + "." + handout->table));
    }
    EXPECT_THAT(TakeAll(schedule), ElementsAre("a.t0", "a.t1", "a.t2", "b.t0", "b.t1"));
    EXPECT_FALSE(schedule.Next().has_value());
}

// A reader far ahead waits; the table the writing waits for is handed out whatever the
// bounds, so the writing never waits for itself.
TEST(ReadSchedule, AReaderFarAheadWaitsForTheWriting) {
    struct Case {
        const char* name;
        ReadSchedule::Limits limits;
    };
    const Case cases[] = {
        {"two tables ahead", {2, 1u << 20}},
        {"a byte of outcomes ahead", {100, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadSchedule schedule(c.limits);
        AddTables(schedule, "a", 4);
        EXPECT_EQ(HandOutNow(schedule), "a.t0");
        schedule.Done(0, Lines("a.t0"));
        EXPECT_EQ(HandOutNow(schedule), c.limits.tablesAhead == 2 ? "a.t1" : "");
        if (c.limits.tablesAhead == 2) {
            EXPECT_EQ(HandOutNow(schedule), "") << "a third table while the first waits";
        }
        EXPECT_THAT(TakeAll(schedule), ElementsAre("a.t0"));
        EXPECT_NE(HandOutNow(schedule), "") << "nothing handed out once the first was taken";
    }
}

// Databases `a` and `b` of so many tables each, and the first two of `a` handed out.
class TwoDatabases : public testing::Test {
protected:
    void Make(int aTables, int bTables) {
        AddTables(schedule, "a", aTables);
        AddTables(schedule, "b", bTables);
        first = *schedule.HandOut();
        second = *schedule.HandOut();
    }

    ReadSchedule schedule;
    ReadSchedule::Handout first{};
    ReadSchedule::Handout second{};
};

// The rest of a database found gone is passed over: no reader starts it, an outcome of it
// read meanwhile is dropped, the writing never sees it, and the next database follows.
TEST_F(TwoDatabases, TheRestOfADatabaseThatWentIsPassedOver) {
    Make(4, 1);
    const ReadSchedule::Handout third = *schedule.HandOut();  // a.t2, read meanwhile
    schedule.Done(second.ticket, Gone());
    EXPECT_EQ(HandOutNow(schedule), "b.t0") << "a.t3 was started";
    schedule.Done(third.ticket, Lines("a.t2"));
    schedule.Done(first.ticket, Lines("a.t0"));
    schedule.Done(4, Lines("b.t0"));
    EXPECT_THAT(TakeAll(schedule), ElementsAre("a.t0", "(failed)", "b.t0"));
}

// The writing met a gone database in an outcome that came from elsewhere (read before its
// turn): it passes over the rest itself.
TEST_F(TwoDatabases, PassOverTakesTheRestOfADatabaseAway) {
    Make(3, 1);
    schedule.Done(first.ticket, Lines("a.t0"));
    EXPECT_THAT(TakeAll(schedule), ElementsAre("a.t0"));
    schedule.PassOver("a");
    EXPECT_EQ(schedule.Unstarted(), 1u);
    EXPECT_EQ(HandOutNow(schedule), "b.t0");
    EXPECT_EQ(schedule.Next(), std::optional<ReadSchedule::Ticket>(3));
}

// After a lost connection nothing more is handed out: the writing ends at that table.
TEST_F(TwoDatabases, NothingAfterALostTableIsHandedOut) {
    Make(2, 2);
    schedule.Done(second.ticket, TableRead::Failure(TableRead::Failed::result, CR_SERVER_LOST));
    EXPECT_EQ(HandOutNow(schedule), "");
    EXPECT_EQ(schedule.Unstarted(), 2u);
    schedule.Done(first.ticket, Lines("a.t0"));
    EXPECT_THAT(TakeAll(schedule), ElementsAre("a.t0", "(failed)"));
}

TEST(ReadSchedule, StopLetsAWaitingReaderGo) {
    ReadSchedule schedule;
    std::atomic<bool> handedOut{true};
    std::thread reader([&] { handedOut = schedule.HandOut().has_value(); });
    schedule.Stop();
    reader.join();
    EXPECT_FALSE(handedOut);
    AddTables(schedule, "a", 1);
    EXPECT_EQ(schedule.HandableNow(), 0u) << "handed out after the stop";
}

// A reader waiting for a table is handed it as soon as the writing adds one, and the writing
// hears of each outcome on its descriptor.
TEST(ReadSchedule, ReadersAndTheWritingWakeEachOther) {
    ReadSchedule schedule;
    std::optional<ReadSchedule::Handout> handout;
    std::thread reader([&] {
        handout = schedule.HandOut();
        if (handout) {
            schedule.Done(handout->ticket, Lines("read"));
        }
    });
    AddTables(schedule, "a", 1);
    pollfd ready{schedule.ReadyDescriptor(), POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, -1), 1);
    reader.join();
    ASSERT_TRUE(handout.has_value());
    EXPECT_EQ(handout->table, "t0");
    schedule.Drain();
    ready.revents = 0;
    EXPECT_EQ(poll(&ready, 1, 0), 0) << "still readable after the drain";
    EXPECT_THAT(TakeAll(schedule), ElementsAre("read"));
}

}  // namespace
