// The CSV view: the table view's tables as RFC 4180 records, whole, with
// quoting, missing values, the chosen columns and sort, and safe text's
// escapes and inert formulas.
#include <gtest/gtest.h>

#include <string>

#include "cli_printer.h"
#include "printer_host.h"
#include "sink_stream.h"
#include "test_host.h"

using printerhost::Printer;
using testhost::Response;

namespace {

const std::string kIf = "/show/ifc/if";

// Fields quoted for a comma, a quote, LF or CR (quotes doubled), a joined
// cell quoted for its comma, and the three kinds of empty: a cell no
// attribute filled, a null value and an unknown one print as empty fields,
// an empty value as one too, while a value "-" stays "-".
TEST(CsvView, QuotesWhatNeedsItAndLeavesMissingCellsEmpty)
{
    Response rsp;
    rsp.key(kIf, "eth0")
        .item(kIf + "/desc", "uplink, core")
        .item(kIf + "/note", "say \"hi\"")
        .item(kIf + "/mtu", "-")
        .item(kIf + "/addr", "192.0.2.1")
        .item(kIf + "/addr", "192.0.2.2")
        .key(kIf, "eth1")
        .item(kIf + "/desc", "two\nlines")
        .item(kIf + "/note", "cr\rhere")
        .key(kIf, "eth2")
        .null_value_item(kIf + "/mtu")
        .item(kIf + "/desc", "")
        .item(kIf + "/note", "null:unknown-val")
        .item(kIf + "/addr", "plain");
    Printer pr;
    int result = -1;
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp, &result),
              "If,Desc,Note,Mtu,Addr\n"
              "eth0,\"uplink, core\",\"say \"\"hi\"\"\",-,\"192.0.2.1,192.0.2.2\"\n"
              "eth1,\"two\nlines\",\"cr\rhere\",,\n"
              "eth2,,,,plain\n");
    EXPECT_EQ(result, 0);
}

// Each table of the table view, separated by one empty line, none after
// the last; a response without a key has no table and prints nothing.
TEST(CsvView, PrintsEachTableOfTheTableView)
{
    Response rsp;
    rsp.item("/show/ifc/brief", "keyword")
        .key(kIf, "eth0")
        .item(kIf + "/state", "up")
        .key(kIf + "/unit", "0")
        .item(kIf + "/unit/vlan", "10")
        .key(kIf + "/unit", "1")
        .key(kIf, "eth1")
        .item("/show", "no token");
    Printer pr;
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp),
              "If,State\neth0,up\n\nUnit,Vlan\n0,10\n1,\n\nIf,\neth1,no token\n");
    Response no_key;
    no_key.item("/show/system/name", "r1");
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, no_key), "");
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, Response()), "");
}

// Whole without CLI_TABLE_WHOLE: no 101st row starts a table, no 51st
// column is dropped, and no limit message is printed.
TEST(CsvView, KeepsEveryRowAndColumn)
{
    Response rsp;
    std::string heading = "If";
    std::string expected;
    for (int row = 0; row < 150; row++) {
        rsp.key(kIf, "e" + std::to_string(row));
        expected += "e" + std::to_string(row);
        for (int col = 0; col < 60; col++) {
            if (row == 0)
                heading += ",C" + std::to_string(col);
            rsp.item(kIf + "/c" + std::to_string(col), std::to_string(row * col));
            expected += "," + std::to_string(row * col);
        }
        expected += "\n";
    }
    Printer pr;
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp), heading + "\n" + expected);
}

// The chosen columns and the sort choose and order the records as they do
// the table's rows; the widths, the key columns, trimming and wrapping
// change nothing.
TEST(CsvView, FollowsTheChosenColumnsAndSort)
{
    Response rsp;
    rsp.key(kIf, "eth0")
        .item(kIf + "/mtu", "9000")
        .item(kIf + "/speed", "10G")
        .item(kIf + "/description", "a long description that a narrow table would wrap")
        .key(kIf, "eth1")
        .item(kIf + "/mtu", "1500")
        .item(kIf + "/speed", "1G");
    Printer pr;
    ASSERT_EQ(cli_printer_set_width(pr.p, 20), 0);
    ASSERT_EQ(cli_printer_set_table(pr.p, CLI_TABLE_TRIM | CLI_TABLE_WRAP), 0);
    ASSERT_EQ(cli_printer_set_key_columns(pr.p, 2), 0);
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp),
              "If,Mtu,Speed,Description\n"
              "eth0,9000,10G,a long description that a narrow table would wrap\n"
              "eth1,1500,1G,\n");
    ASSERT_EQ(cli_printer_set_columns(pr.p, "speed,mtu"), 0);
    ASSERT_EQ(cli_printer_set_sort(pr.p, "mtu", 0), 0);
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp), "If,Speed,Mtu\neth1,1G,1500\neth0,10G,9000\n");
}

// With safe text a field that a spreadsheet would run as a formula is
// quoted after a ', headings too, and the controls are escaped as in the
// tables; without it the texts are written as they are.
TEST(CsvView, SafeTextMakesFormulasInert)
{
    Response rsp;
    rsp.key("/show/=cmd", "=1+2")
        .item("/show/=cmd/v", "+x")
        .key("/show/=cmd", "-5")
        .item("/show/=cmd/v", "@sum(a1)")
        .key("/show/=cmd", "\tx,\"y\"")
        .item("/show/=cmd/v", "a\x01" "b")
        .key("/show/=cmd", "-")
        .key("/show/=cmd", "ok");
    Printer pr;
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp),
              "=cmd,V\n=1+2,+x\n-5,@sum(a1)\n\"\tx,\"\"y\"\"\",a\x01" "b\n-,\nok,\n");
    ASSERT_EQ(cli_printer_set_text(pr.p, CLI_TEXT_SAFE), 0);
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp),
              "\"'=cmd\",V\n"
              "\"'=1+2\",\"'+x\"\n"
              "\"'-5\",\"'@sum(a1)\"\n"
              "\"'\\x09x,\"\"y\"\"\",a\\x01b\n"
              "\"'-\",\n"
              "ok,\n");
}

// Nothing but records and the empty lines between tables: an empty field
// alone in its record is quoted, so that no record reads as an empty line,
// and a limit message goes to the message stream even when the printer
// would keep it in its output.
TEST(CsvView, WritesNothingButRecords)
{
    std::string deep = kIf;
    for (int i = 0; i < CLI_MAX_TOKENS; i++)
        deep += "/t";
    Response rsp;
    rsp.key("/show", "")
        .key("/show", "x")
        .key(kIf, "eth0")
        .item(deep, "deep");
    Printer pr;
    testsink::SinkStream messages(4096);
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp), "\"\"\n\"\"\nx\n\nIf,T\neth0,deep\n");
    ASSERT_EQ(cli_printer_set_messages(pr.p, messages.stream()), 0);
    EXPECT_EQ(pr.show(CLI_VIEW_CSV, rsp), "\"\"\n\"\"\nx\n\nIf,T\neth0,deep\n");
    EXPECT_EQ(messages.text(), "Too many tokens in this path: " + deep + "!\n");
}

}  // namespace
