// A dump of the open connection: the handle's members, its options and its network record.
// It only reads the handle; nothing is sent to the server.
#include <cstring>
#include <string_view>

#include "info/StatusLines.h"
#include "ui/PanelDlg.h"

namespace {

// Connector/C keeps a list of initial commands where a single text once stood: the first.
const char* FirstInitCommand(MYSQL* connection) {
    char** commands = nullptr;
    unsigned int count = 0;
    if (mysql_get_optionv(connection, MYSQL_INIT_COMMAND, &commands, &count) != 0 ||
        commands == nullptr || count == 0) {
        return nullptr;
    }
    return commands[0];
}

// The transport lives in the connection's I/O layer, not in the network record.
int TransportType(MYSQL* connection) {
    unsigned int type = 0;
    if (mariadb_get_infov(connection, MARIADB_CONNECTION_PVIO_TYPE, &type) != 0) {
        return -1;
    }
    return static_cast<int>(type);
}

}  // namespace

void CPanelDlg::AddMySqlStatusToTree(MYSQL* connection, int level) {
    CString client;
    client.Format("Client:  %s", mysql_get_client_info());
    AddItemToTree(client, level, 0);

    StatusLines lines(m_treeBuilder, level);
    lines.Text("host", connection->host);
    lines.Text("user", connection->user);
    lines.Secret("passwd", connection->passwd);
    lines.Text("unix_socket", connection->unix_socket);
    lines.Text("server_version", connection->server_version);
    lines.Text("host_info", connection->host_info);
    lines.Text("info", connection->info);
    lines.Text("db", connection->db);
    lines.IntAndHex("port", connection->port);
    lines.IntAndHex("client_flag", connection->client_flag);
    lines.IntAndHex("server_capabilities", connection->server_capabilities);
    lines.IntAndHex("protocol_version", connection->protocol_version);
    lines.Decimal("field_count", connection->field_count);
    lines.IntAndHex("thread_id", connection->thread_id);
    lines.Decimal("packet_length", connection->packet_length);
    lines.IntAndHex("status", connection->status);

    lines.Parent(" Options");
    AddOptionsInfoToTree(connection, level + 1);
    lines.Parent(" Net");
    AddNetInfoToTree(connection, level + 1);
}

void CPanelDlg::AddOptionsInfoToTree(MYSQL* connection, int level) {
    const st_mysql_options& options = connection->options;
    StatusLines lines(m_treeBuilder, level);
    lines.Decimal("connect_timeout", options.connect_timeout);
    lines.IntAndHex("client_flag", options.client_flag);
    lines.Byte("compress", options.compress);
    lines.Byte("named_pipe", options.named_pipe);
    lines.IntAndHex("port", options.port);
    lines.Text("host", options.host);
    lines.Text("init_command", FirstInitCommand(connection));
    lines.Text("user", options.user);
    lines.Secret("password", options.password);
    lines.Text("unix_socket", options.unix_socket);
    lines.Text("db", options.db);
    lines.Text("my_cnf_file", options.my_cnf_file);
    lines.Text("my_cnf_group", options.my_cnf_group);
}

// Where Connector/C renamed or dropped a member of the old record, the line shows the nearest
// one it has: the socket descriptor `fd` for the pipe handle, `read_timeout` for the single
// timeout, `unused_6` (the byte the record kept return_errno in, now always 0) for
// return_errno, and `reading_or_writing` (the byte that took `more`'s place before save_char)
// for more.
void CPanelDlg::AddNetInfoToTree(MYSQL* connection, int level) {
    const NET& net = connection->net;
    StatusLines lines(m_treeBuilder, level);
    lines.IntAndHex("NetType", static_cast<std::uint64_t>(TransportType(connection)));
    lines.IntAndHex("hPipe", static_cast<std::uint64_t>(net.fd));
    lines.IntAndHex("fcntl", static_cast<std::uint64_t>(net.fcntl));
    lines.Address("buff", net.buff);
    lines.Address("buff_end", net.buff_end);
    lines.Address("write_pos", net.write_pos);
    lines.Address("read_pos", net.read_pos);
    const CString lastError(
        std::string_view(net.last_error, strnlen(net.last_error, sizeof net.last_error)));
    lines.Text("last_error", lastError);
    lines.IntAndHex("last_errno", net.last_errno);
    lines.IntAndHex("max_packet", net.max_packet);
    lines.IntAndHex("timeout", net.read_timeout);
    lines.IntAndHex("pkt_nr", net.pkt_nr);
    lines.Byte("error", static_cast<signed char>(net.error));
    lines.Byte("return_errno", net.unused_6);
    lines.Byte("compress", net.compress);
    lines.IntAndHex("remain_in_buf", net.remain_in_buf);
    lines.IntAndHex("length", net.length);
    lines.IntAndHex("buf_length", net.buf_length);
    lines.IntAndHex("where_b", net.where_b);
    lines.Byte("more", static_cast<signed char>(net.reading_or_writing));
    lines.Byte("save_char", net.save_char);
}
