// response.cpp - serves a Response through the host kit's struct cli_host
// (host.h), and writes it as a response file with the kit's lines
// (response_lines.h).
//
// Attribute ids are the attributes' indexes in the piece being read (the
// printer asks about an attribute only until its next `next`), and the
// handle stored with an id is the id again.  Every function is given the
// reader's reading, so sessions in many threads serve their own responses
// at the same time.
#include "response.h"

#include "response_lines.h"

namespace shell {
namespace {

// How often the reader asks whether to stop: a question costs a system
// call now and then, and 64 attributes take microseconds.
const size_t kStopQuestionEvery = 64;

// Whether the call should end before the attribute at `position` of the
// piece (its end: the response's end): its client has gone (asked every
// kStopQuestionEvery attributes, and at the end), or it is a key past the
// reader's limit.
bool reader_stops(void *context, size_t position)
{
    auto &reader = *static_cast<ResponseReader *>(context);
    const std::vector<Attribute> &piece = reader.response->attributes;
    if (position >= piece.size())
        return reader.should_stop();
    if (reader.read++ % kStopQuestionEvery == 0 && reader.should_stop())
        return true;
    if (piece[position].is_key && reader.max_keys != 0 && ++reader.keys > reader.max_keys) {
        reader.too_many_keys = true;
        return true;
    }
    return false;
}

bool next_piece(void *context) { return static_cast<Response *>(context)->next_piece(); }

}  // namespace

ResponseReader::ResponseReader(Response *being_read, StopQuestion stop)
    : response(being_read), should_stop(stop), piece(*being_read), reading(piece)
{
    reading.stop = {reader_stops, this};
    reading.refill = {next_piece, being_read};
}

const cli_host &kResponseHost = hostkit::Host<Piece>::functions(true, true);

std::string response_file_lines(const std::vector<Attribute> &attributes)
{
    std::string text;
    for (const Attribute &attribute : attributes) {
        if (attribute.marker != 0)
            hostkit::append_marker_line(text, attribute.marker);
        else
            hostkit::append_attribute_line(text, attribute.is_key, attribute.type,
                                           *attribute.path, attribute.value);
    }
    return text;
}

}  // namespace shell
