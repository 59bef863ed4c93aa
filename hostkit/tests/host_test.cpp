// Unit tests of the kit's host functions, called as the library calls
// them: the ids and texts of a whole response, a reading of part of one,
// and a live reading that asks whether to stop and for more items.
#include <gtest/gtest.h>

#include "host.h"
#include "response.h"

#include <string>
#include <vector>

namespace {

using hostkit::Host;
using hostkit::Reading;
using hostkit::Response;

// One `next`, and the path, value and type of what it returned.
struct Served {
    int id;
    int handle;
    std::string path;  // "(null)" for a null path
    std::string value;
    int is_key;
    int type;
};

Served serve(const cli_host &host, Reading<const Response> &reading)
{
    Served s{};
    s.id = host.next(&reading, &reading, &s.handle);
    if (s.id == CLI_ATTR_END || s.id == CLI_ATTR_CANCEL)
        return s;
    const char *path = host.path(&reading, s.id, &s.is_key);
    const char *value = host.value(&reading, s.id, s.handle);
    s.path = path ? path : "(null)";
    s.value = value ? value : "(null)";
    s.type = host.type ? host.type(&reading, s.id, s.handle) : -1;
    return s;
}

TEST(Host, ServesEveryItemWithItsIdAndTexts)
{
    Response rsp;
    rsp.key("/show/a", "1")
        .item("/show/a/b", "2", CLI_VALUE_NUMBER)
        .newline()
        .attribute_with_id(CLI_ATTR_TOGGLE_LAYOUT, "/show/c", "3")
        .null_value_item("/show/d");
    Reading<const Response> reading(rsp);
    const cli_host &host = Host<const Response>::functions(true, false);
    struct Expected {
        int id;
        const char *path;
        const char *value;
        int is_key;
        int type;
    };
    const Expected expected[] = {
        {0, "/show/a", "1", 1, CLI_VALUE_STRING},
        {1, "/show/a/b", "2", 0, CLI_VALUE_NUMBER},
        {CLI_ATTR_NEWLINE, "(null)", "(null)", 0, CLI_VALUE_STRING},
        {CLI_ATTR_TOGGLE_LAYOUT, "/show/c", "3", 0, CLI_VALUE_STRING},
        {4, "/show/d", "(null)", 0, CLI_VALUE_STRING},
    };
    for (size_t i = 0; i < std::size(expected); i++) {
        SCOPED_TRACE(i);
        Served s = serve(host, reading);
        EXPECT_EQ(s.id, expected[i].id);
        EXPECT_EQ(s.handle, static_cast<int>(i));
        EXPECT_EQ(s.path, expected[i].path);
        EXPECT_EQ(s.value, expected[i].value);
        EXPECT_EQ(s.is_key, expected[i].is_key);
        EXPECT_EQ(s.type, expected[i].type);
    }
    EXPECT_EQ(serve(host, reading).id, CLI_ATTR_END);
    EXPECT_EQ(serve(host, reading).id, CLI_ATTR_END);
    EXPECT_EQ(reading.ends, 2);
    EXPECT_EQ(Host<const Response>::functions(false, false).type, nullptr);
}

TEST(Host, ServesTheItemsOfARun)
{
    Response rsp;
    for (int i = 0; i < 5; i++)
        rsp.item("/show/v", std::to_string(i));
    Reading<const Response> reading(rsp, 1, 3);
    const cli_host &host = Host<const Response>::functions(false, false);
    EXPECT_EQ(serve(host, reading).value, "1");
    EXPECT_EQ(serve(host, reading).value, "2");
    EXPECT_EQ(serve(host, reading).id, CLI_ATTR_END);
}

// A response made a piece at a time: the live functions ask for the next
// piece when one runs out and go on from its first item, and ask whether
// to stop before each item and at the end.
TEST(Host, LiveReadingRefillsAndStops)
{
    // Three pieces of two items; the stop question stops at its
    // `stop_at`-th ask (0: never).
    struct Pieces {
        Response piece;
        int made = 0;
        std::vector<size_t> asked;  // the positions the question was asked at
        size_t stop_at = 0;

        static bool more(void *ctx)
        {
            auto &p = *static_cast<Pieces *>(ctx);
            if (p.made == 3)
                return false;
            p.piece = Response();
            for (int i = 0; i < 2; i++)
                p.piece.item("/show/v", std::to_string(p.made * 2 + i));
            p.made++;
            return true;
        }
        static bool stops(void *ctx, size_t position)
        {
            auto &p = *static_cast<Pieces *>(ctx);
            p.asked.push_back(position);
            return p.asked.size() == p.stop_at;
        }
    };
    const cli_host &host = Host<const Response>::functions(false, true);
    for (size_t stop_at : {size_t{0}, size_t{4}, size_t{7}}) {
        SCOPED_TRACE(stop_at);
        Pieces pieces;
        pieces.stop_at = stop_at;
        Pieces::more(&pieces);
        Reading<const Response> reading(pieces.piece);
        reading.refill = {Pieces::more, &pieces};
        reading.stop = {Pieces::stops, &pieces};
        std::string values;
        int last = 0;
        for (;;) {
            Served s = serve(host, reading);
            last = s.id;
            if (s.id == CLI_ATTR_END || s.id == CLI_ATTR_CANCEL)
                break;
            values += s.value;
        }
        if (stop_at == 0) {
            EXPECT_EQ(values, "012345");
            EXPECT_EQ(last, CLI_ATTR_END);
            EXPECT_EQ(pieces.asked, (std::vector<size_t>{0, 1, 0, 1, 0, 1, 2}));
        } else {
            EXPECT_EQ(values, std::string("012345").substr(0, stop_at - 1));
            EXPECT_EQ(last, CLI_ATTR_CANCEL);
            EXPECT_EQ(reading.ends, 0);
        }
    }
}

}  // namespace
