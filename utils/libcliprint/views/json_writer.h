/*
 * json_writer.h - writing the JSON document: JsonStream, the text of one
 * call's document written in parts, straight into its held output.
 * Private to the library.
 */
#ifndef LIBCLIPRN_JSON_WRITER_H
#define LIBCLIPRN_JSON_WRITER_H

#include "output/output.h"
#include "views/json_document.h"

#include <vector>

namespace libcliprn {

// One call's document text, written in parts: up to a closed list entry
// while the response is read, then the rest at its end.  The place the
// text has reached (the containers open in it) is kept between the parts,
// and follows the document when it is carried over (frames()).
class JsonStream {
public:
    JsonStream();
    ~JsonStream();
    JsonStream(const JsonStream &) = delete;
    JsonStream &operator=(const JsonStream &) = delete;

    // Writes `doc` on from where the text is, up to the element `element`
    // of the list `list`, which it does not write.  (kNone, kNone: to the end.)
    void write_until(const JsonDocument &doc, JsonDocument::Ref list,
                     JsonDocument::Index element);
    // Writes the rest of `doc` and the final newline.
    void finish(const JsonDocument &doc);

    bool started() const { return started_; }
    std::vector<JsonDocument::Frame> *frames() { return &open_; }

private:
    HeldOutput held_;
    std::vector<JsonDocument::Frame> open_;
    bool started_ = false;
};

}  // namespace libcliprn

#endif
