// The message stream (cli_print_set_messages, cli_printer_set_messages):
// the limit messages and check lines go there, whole, and the output keeps
// the rest byte for byte; NULL puts them back in their place in the
// output (a printer's check lines to stderr); a failing message stream is
// reported and the output goes on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli_print.h"
#include "cli_printer.h"
#include "listing_fixture.h"
#include "printer_host.h"
#include "stdout_capture.h"
#include "test_host.h"

namespace {

using testhost::Response;

// A memory stream for the messages, read back as a string.
class MemoryStream {
public:
    MemoryStream() : file_(open_memstream(&text_, &len_)) {}
    ~MemoryStream()
    {
        std::fclose(file_);
        std::free(text_);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    FILE *stream() const { return file_; }
    std::string text()
    {
        std::fflush(file_);
        return std::string(text_, len_);
    }

private:
    char *text_ = nullptr;
    size_t len_ = 0;
    FILE *file_;
};

// A listing that meets a limit and a check: a path of 30 tokens, and a
// path with no token after a key.
Response listing_with_messages()
{
    return Response()
        .key("/show/x/k", "k1")
        .item("/show" + deep_path(30), "v")
        .item("/show", "w")
        .item("/show/x/k/speed", "10");
}

const std::string kLimit = "Too many tokens in this path: /show" + deep_path(30) + "!\n";
const std::string kCheck = check_line("ie.ts.tokens[ie.ts.end]", "cli_generic_show_plain");

// The listing as it prints with the messages in it, and without them.
const std::string kWithMessages =
    "\nk k1\n" + kLimit + "  t30 is v" + kCheck + ", w, speed is 10\n\n";
const std::string kWithout = "\nk k1\n  t30 is v, w, speed is 10\n\n";

// A table of 51 columns: the 51st path's values are dropped with a
// message.
Response table_with_messages()
{
    Response rsp;
    rsp.key("/show/ports/port", "p1");
    for (int c = 1; c <= 50; c++)
        rsp.item("/show/ports/port/c" + std::to_string(c), "v");
    return rsp;
}

const std::string kColumns = "Too many columns in this table: /show/ports/port/c50!\n";

class Messages : public ModeFlagsTest {
protected:
    void TearDown() override
    {
        cli_print_set_messages(nullptr);
        ModeFlagsTest::TearDown();
    }
};

TEST_F(Messages, GoToTheirStreamThroughTheOriginalInterface)
{
    EXPECT_EQ(without_line_numbers(testhost::show_plain(listing_with_messages())), kWithMessages);
    std::string table = testhost::show_table(table_with_messages());
    ASSERT_NE(table.find(kColumns), std::string::npos);

    MemoryStream messages;
    cli_print_set_messages(messages.stream());
    EXPECT_EQ(testhost::show_plain(listing_with_messages()), kWithout);
    EXPECT_EQ(without_line_numbers(messages.text()), kLimit + kCheck);
    std::string apart = testhost::show_table(table_with_messages());
    EXPECT_EQ(apart, table.substr(kColumns.size()));  // the message came first
    EXPECT_EQ(without_line_numbers(messages.text()), kLimit + kCheck + kColumns);
    EXPECT_EQ(cli_print_last_error(), 0);

    // The record functions' messages go there too.
    token_stack ts{};
    std::string path = "/show" + deep_path(30);
    EXPECT_EQ(testhost::capture_stdout([&] { path_to_tokens(path.c_str(), &ts); }), "");
    free_token_stack(&ts);
    EXPECT_EQ(testhost::capture_stdout([&] { get_display_tokens(nullptr, nullptr); }), "");
    EXPECT_EQ(without_line_numbers(messages.text()),
              kLimit + kCheck + kColumns + kLimit + check_line("ie", "get_display_tokens") +
                  check_line("ps", "get_display_tokens"));

    cli_print_set_messages(nullptr);
    EXPECT_EQ(without_line_numbers(testhost::show_plain(listing_with_messages())), kWithMessages);
}

// A printer's limit messages stay in its output by default; its check
// lines go to stderr, never into the output.
const std::string kWithLimit = "\nk k1\n" + kLimit + "  t30 is v, w, speed is 10\n\n";

TEST_F(Messages, GoToTheirStreamThroughAPrinter)
{
    printerhost::Printer printer;
    ASSERT_NE(printer.p, nullptr);
    int result = -1;
    std::string out;
    std::string checks = cliprn_testing::capture_stderr(
        [&] { out = printer.show(CLI_VIEW_LISTING, listing_with_messages()); });
    EXPECT_EQ(out, kWithLimit);
    EXPECT_EQ(without_line_numbers(checks), kCheck);

    MemoryStream messages;
    ASSERT_EQ(cli_printer_set_messages(printer.p, messages.stream()), 0);
    EXPECT_EQ(printer.show(CLI_VIEW_LISTING, listing_with_messages(), &result), kWithout);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(without_line_numbers(messages.text()), kLimit + kCheck);
    std::string table = printer.show(CLI_VIEW_TABLE, table_with_messages());
    EXPECT_EQ(table.find("Too many"), std::string::npos);
    EXPECT_EQ(without_line_numbers(messages.text()), kLimit + kCheck + kColumns);
    // The printer's stream is its own: the thread's messages stay in the
    // thread's output.
    EXPECT_EQ(without_line_numbers(testhost::show_plain(listing_with_messages())), kWithMessages);

    ASSERT_EQ(cli_printer_set_messages(printer.p, nullptr), 0);
    checks = cliprn_testing::capture_stderr(
        [&] { out = printer.show(CLI_VIEW_LISTING, listing_with_messages()); });
    EXPECT_EQ(out, kWithLimit);
    EXPECT_EQ(without_line_numbers(checks), kCheck);
    EXPECT_EQ(cli_printer_set_messages(nullptr, messages.stream()), -1);
}

// A message stream that fails: the error is reported, the output is whole.
TEST_F(Messages, AFailingStreamIsReportedAndTheOutputGoesOn)
{
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);

    cli_print_set_messages(full);
    EXPECT_EQ(testhost::show_plain(listing_with_messages()), kWithout);
    EXPECT_EQ(cli_print_last_error(), ENOSPC);

    printerhost::Printer printer;
    ASSERT_EQ(cli_printer_set_messages(printer.p, full), 0);
    int result = -1;
    EXPECT_EQ(printer.show(CLI_VIEW_LISTING, listing_with_messages(), &result), kWithout);
    EXPECT_EQ(result, ENOSPC);
    std::fclose(full);
}

}  // namespace
