// Write errors through every driver: the call stops reading the response,
// cli_print_last_error gives the errno of the first failure, and the next
// call that writes everything gives 0 again.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

#include "cli_print.h"
#include "test_host.h"

using testhost::Response;

namespace {

constexpr int kEntries = 20000;  // far more text than any stdio buffer

Response large_listing(bool brief)
{
    Response rsp;
    if (brief)
        rsp.item("/show/interfaces/brief", "keyword");
    for (int i = 0; i < kEntries; i++) {
        rsp.key("/show/interfaces/interface", "eth" + std::to_string(i));
        rsp.item("/show/interfaces/interface/speed", "100");
        rsp.item("/show/interfaces/interface/description", "uplink to the core");
    }
    return rsp;
}

// A stream whose every write fails with EIO.
FILE *failing_stream()
{
    cookie_io_functions_t io{};
    io.write = [](void *, const char *, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    return fopencookie(nullptr, "w", io);
}

struct Driver {
    const char *name;
    void (*show)(const Response &);
    bool brief;
    // Every driver writes this response while it reads it (the JSON view
    // too: its document grows past what the view holds before writing), so
    // a write error stops the reading.
    bool stops_reading;
};

const Driver kDrivers[] = {
    {"listing", testhost::show_plain_as_set, false, true},
    {"handed-over table", testhost::show_plain_as_set, true, true},
    {"tables", testhost::show_table_as_set, false, true},
    {"JSON view", testhost::show_json_as_set, false, true},
};

// Runs every driver on `stream` and expects `errnum`.
void expect_every_driver_fails(FILE *stream, int errnum)
{
    ASSERT_NE(stream, nullptr);
    cli_print_set_output(stream);
    for (const Driver &d : kDrivers) {
        SCOPED_TRACE(d.name);
        d.show(large_listing(d.brief));
        EXPECT_EQ(cli_print_last_error(), errnum);
        bool read_to_end = testhost::violations().empty();
        EXPECT_EQ(read_to_end, !d.stops_reading);
        std::clearerr(stream);
    }
    cli_print_set_output(nullptr);
}

// After a failure, a call that writes everything reports 0.
void expect_next_call_clean()
{
    char *text = nullptr;
    size_t len = 0;
    FILE *memory = open_memstream(&text, &len);
    ASSERT_NE(memory, nullptr);
    cli_print_set_output(memory);
    for (const Driver &d : kDrivers) {
        d.show(large_listing(d.brief));
        EXPECT_EQ(cli_print_last_error(), 0) << d.name;
    }
    cli_print_set_output(nullptr);
    std::fclose(memory);
    std::free(text);
}

TEST(WriteErrors, FullDeviceGivesEnospc)
{
    FILE *full = std::fopen("/dev/full", "w");
    expect_every_driver_fails(full, ENOSPC);
    std::fclose(full);
    expect_next_call_clean();
}

TEST(WriteErrors, ClosedPipeGivesEpipe)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
    FILE *pipe_end = fdopen(fds[1], "w");
    expect_every_driver_fails(pipe_end, EPIPE);
    std::fclose(pipe_end);
    std::signal(SIGPIPE, before);
    expect_next_call_clean();
}

TEST(WriteErrors, FailingHostStreamGivesEio)
{
    FILE *failing = failing_stream();
    expect_every_driver_fails(failing, EIO);
    std::fclose(failing);
    expect_next_call_clean();
}

// A million attributes to /dev/full: the listing stops at the first failed
// write instead of formatting the whole response, which the host sees as a
// response not read to the end.
TEST(WriteErrors, MillionAttributesToFullDeviceEndEarly)
{
    Response rsp;
    for (int i = 0; i < 1000000; i++)
        rsp.item("/show/counters/counter", "12345");
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    cli_print_set_output(full);
    testhost::show_plain_as_set(rsp);
    cli_print_set_output(nullptr);
    std::fclose(full);
    EXPECT_EQ(cli_print_last_error(), ENOSPC);
    EXPECT_FALSE(testhost::violations().empty());  // not read to the end
}

}  // namespace
