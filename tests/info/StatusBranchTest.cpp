/*
 * Checks the tree branch that AddMySqlStatusToTree writes for a live MYSQL handle: which lines
 * appear, in what order, and how numbers, addresses, texts and passwords are formatted. Each test
 * opens a connection, some then change the handle, and StatusOf builds the branch and returns its
 * lines as TreeNode values. ExpectLabels compares a whole level with one of the label lists, while
 * Line picks out a single line by its label. Options sits at index 17 and Net at index 18, each
 * with its own children.
 */
#include <gmock/gmock.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "ServerConnection.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// The order counts, since ExpectLabels compares by position. Labels are matched together with the
// blank that follows them, so "host" does not accept the "host_info" line.
const std::vector<std::string> kHandleLabels = {"Client:",
                                                "host",
                                                "user",
                                                "passwd",
                                                "unix_socket",
                                                "server_version",
                                                "host_info",
                                                "info",
                                                "db",
                                                "port",
                                                "client_flag",
                                                "server_capabilities",
                                                "protocol_version",
                                                "field_count",
                                                "thread_id",
                                                "packet_length",
                                                "status"};
const std::vector<std::string> kOptionLabels = {
    "connect_timeout", "client_flag", "compress", "named_pipe",  "port", "host",
    "init_command",    "user",        "password", "unix_socket", "db",   "my_cnf_file",
    "my_cnf_group"};
// These labels are looked up only among the children of Net: "compress" also occurs under Options,
// with a value of its own.
const std::vector<std::string> kNetLabels = {
    "NetType",  "hPipe",        "fcntl",      "buff",          "buff_end", "write_pos",
    "read_pos", "last_error",   "last_errno", "max_packet",    "timeout",  "pkt_nr",
    "error",    "return_errno", "compress",   "remain_in_buf", "length",   "buf_length",
    "where_b",  "more",         "save_char"};

class StatusBranch : public ServerPanelTest {
protected:
    // Clearing first makes the new root the item at index 0, and the root goes in at level 0 with
    // its children flag set so that the lines added at level 1 hang under it. A test can call this
    // after changing the handle and gets the state of that moment.
    std::vector<TreeNode> StatusOf(MYSQL* connection) {
        m_dialog.ClearTree();
        m_dialog.AddItemToTree("MySQL Status", 0, 1);
        m_dialog.AddMySqlStatusToTree(connection, 1);
        return Tree().at(0).children;
    }
    // The line of a label in a list of lines; fails the test when there is none.
    static std::string Line(const std::vector<TreeNode>& lines, const std::string& label) {
        for (const TreeNode& line : lines) {
            // The added blank ends the label: "buff" finds "buff 0x..." but not "buff_end ...",
            // and "port" would not find a longer name that starts the same way.
            if (line.text.starts_with(label + " ")) {
                return line.text;
            }
        }
        ADD_FAILURE() << "no line for " << label << " in\n" << Describe(lines);
        // ADD_FAILURE does not leave the function, so the empty text goes back to the caller and
        // its comparison fails too, while the test runs on.
        return {};
    }
};

void ExpectLabels(const std::vector<TreeNode>& lines, const std::vector<std::string>& labels) {
    // A different count returns here, before lines[i] could run past the end. ASSERT_EQ leaves
    // only this function, which must therefore return void; the calling test continues with its
    // next check.
    ASSERT_EQ(lines.size(), labels.size()) << Describe(lines);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(lines[i].text.starts_with(labels[i] + " ")) << i << ": " << lines[i].text;
        EXPECT_FALSE(lines[i].hasChildren) << lines[i].text;
    }
}

TEST_F(StatusBranch, SeventeenLinesThenOptionsAndNet) {
    const ConnectionPtr connection = Connect(Server());
    const std::vector<TreeNode> status = StatusOf(connection.get());
    // 17 handle lines plus Options and Net make 19. The test must stop on any other count, because
    // the iterator range and the indexes 17 and 18 below depend on it.
    ASSERT_EQ(status.size(), 19u) << Describe(status);
    ExpectLabels({status.begin(), status.begin() + 17}, kHandleLabels);
    // Two blanks follow "Client:", unlike the single one after the other labels.
    EXPECT_EQ(status[0].text, std::string("Client:  ") + mysql_get_client_info());
    EXPECT_EQ(status[17].text, " Options");
    EXPECT_TRUE(status[17].hasChildren);
    ExpectLabels(status[17].children, kOptionLabels);
    EXPECT_EQ(status[18].text, " Net");
    EXPECT_TRUE(status[18].hasChildren);
    ExpectLabels(status[18].children, kNetLabels);
}

// Values as the server and the library report them on their own.
TEST_F(StatusBranch, ValuesMatchWhatTheServerReports) {
    const ConnectionPtr connection = Connect(Server());
    const ResultPtr result = Select(connection.get(), "SELECT VERSION(), CONNECTION_ID()");
    // The row's texts belong to the result, which stays alive to the end of the test, so row[0]
    // and row[1] can still be read after the database is selected.
    const MYSQL_ROW row = mysql_fetch_row(result.get());
    ASSERT_EQ(mysql_select_db(connection.get(), "mysql"), 0);
    const std::vector<TreeNode> status = StatusOf(connection.get());
    EXPECT_EQ(Line(status, "server_version"), std::string("server_version ") + row[0]);
    const std::string id = row[1];
    // Only the decimal value and the start of the hexadecimal one are compared: for id 12 the line
    // has to begin with "thread_id 12 (0x".
    EXPECT_THAT(Line(status, "thread_id"), testing::StartsWith("thread_id " + id + " (0x"));
    EXPECT_EQ(Line(status, "db"), "db mysql");
    EXPECT_EQ(Line(status, "unix_socket"), "unix_socket " + Server().Socket());
    EXPECT_EQ(Line(status, "info"), "info (null)");
}

// Addresses keep all their bits, which on this machine do not fit in 32.
TEST_F(StatusBranch, AddressesShowTheirFullValue) {
    const ConnectionPtr connection = Connect(Server());
    const auto address = reinterpret_cast<std::uintptr_t>(connection->net.buff);
    // With an address that fits in 32 bits, a shortened value would look the same as the full one
    // and the check below would prove nothing.
    ASSERT_GT(address, 0xFFFFFFFFu);
    char expected[64];
    std::snprintf(expected, sizeof expected, "buff 0x%" PRIXPTR, address);
    EXPECT_EQ(Line(StatusOf(connection.get())[18].children, "buff"), expected);
}

// Members set by hand on a live handle to reach each rule of the formats; restored before the
// handle is closed, which frees what they point at.
TEST_F(StatusBranch, NumbersAndTextsFollowTheirKind) {
    const ConnectionPtr connection = Connect(Server());
    MYSQL& handle = *connection;
    // The copy is shallow: it keeps the original pointers, and assigning it back puts them in
    // place again without copying any text.
    const MYSQL saved = handle;
    char empty[] = "";
    handle.port = 3306;
    // All 32 bits set read as a signed number give -1, with the same bits in the hexadecimal part.
    handle.server_capabilities = 0xFFFFFFFFul;
    handle.packet_length = 0x80000000ul;
    handle.info = empty;
    handle.host_info = nullptr;
    // A single byte is widened with its sign: 0xFF becomes -1 and shows as 0xFFFFFFFF, not 0xFF.
    // The 255 in net.error takes the same path.
    handle.options.compress = static_cast<char>(0xFF);
    handle.options.port = 0xFFFFFFFFu;
    handle.net.error = 255;
    handle.net.save_char = 'A';
    const std::vector<TreeNode> status = StatusOf(connection.get());
    const std::vector<TreeNode> options = status.at(17).children;
    const std::vector<TreeNode> net = status.at(18).children;
    // The nodes hold the finished lines by now, so the handle can be put back before the checks.
    handle = saved;

    EXPECT_EQ(Line(status, "port"), "port 3306 (0xCEA)");
    EXPECT_EQ(Line(status, "server_capabilities"), "server_capabilities -1 (0xFFFFFFFF)");
    EXPECT_EQ(Line(status, "packet_length"), "packet_length -2147483648");
    // An empty text leaves the blank after the label, whereas a null pointer is written as (null).
    EXPECT_EQ(Line(status, "info"), "info ");
    EXPECT_EQ(Line(status, "host_info"), "host_info (null)");
    EXPECT_EQ(Line(options, "compress"), "compress -1 (0xFFFFFFFF)");
    EXPECT_EQ(Line(options, "port"), "port -1 (0xFFFFFFFF)");
    EXPECT_EQ(Line(net, "error"), "error -1 (0xFFFFFFFF)");
    EXPECT_EQ(Line(net, "save_char"), "save_char 65 (0x41)");
}

TEST_F(StatusBranch, APasswordOnTheConnectionNeverShows) {
    const std::string password = "Pw-of-the-test-42";
    Server().Execute("CREATE USER IF NOT EXISTS 'kv_pw'@'localhost' IDENTIFIED BY '" + password +
                     "'");
    ConnectionPtr connection(mysql_init(nullptr));
    // The option has to be set before connecting; it fills options.password, while the argument of
    // mysql_real_connect fills passwd.
    mysql_optionsv(connection.get(), MARIADB_OPT_PASSWORD, password.c_str());
    ASSERT_TRUE(mysql_real_connect(connection.get(), nullptr, "kv_pw", password.c_str(), nullptr, 0,
                                   Server().Socket().c_str(), 0))
        << mysql_error(connection.get());
    // Both fields must hold a password, or its absence from the tree would say nothing about the
    // masking.
    ASSERT_NE(connection->passwd, nullptr);
    ASSERT_NE(connection->options.password, nullptr);

    const std::vector<TreeNode> status = StatusOf(connection.get());
    EXPECT_THAT(Describe(status), Not(HasSubstr(password)));
    // The first six characters, "Pw-of-", also catch a password that is shown cut short.
    EXPECT_THAT(Describe(status), Not(HasSubstr(password.substr(0, 6))));
    // Eight asterisks stand for a password of 17 characters, so its length does not show either.
    EXPECT_EQ(Line(status, "passwd"), "passwd ********");
    EXPECT_EQ(Line(status.at(17).children, "password"), "password ********");
}

TEST_F(StatusBranch, AMissingPasswordShowsNullAndAnEmptyOneNothing) {
    const ConnectionPtr connection = Connect(Server());
    // Closing the handle frees passwd, so the pointer to the local array must be gone from it
    // before the connection ends.
    char* saved = connection->passwd;
    char empty[] = "";
    connection->passwd = empty;
    const std::vector<TreeNode> status = StatusOf(connection.get());
    connection->passwd = saved;
    EXPECT_EQ(Line(status, "passwd"), "passwd ");
    EXPECT_EQ(Line(status.at(17).children, "password"), "password (null)");
}

}  // namespace
