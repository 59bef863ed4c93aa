/*
 * json_lines_view.cpp - the JSON Lines view of a response: the JSON view's
 * document (document_reading.h) in parts, one line of compact JSON for each
 * entry of each outermost list as the entry ends, and the attributes
 * outside every list on one line at the end.
 *
 * Map:
 *   - ListsApart: which document an attribute goes into.
 *   - LineParts, LinesUnderway: the documents and the lines of one
 *     response as it is read.
 *   - show_json_lines.
 */
#include "views/json_view.h"

#include "views/document_reading.h"
#include "views/json_document.h"
#include "views/json_writer.h"

#include <optional>

namespace libcliprn {
namespace {

// Where the JSON Lines view puts an attribute: into the document of the
// outermost list entry it belongs to (the entry under its path from the
// root, so that its line names its list), or into the one of the
// attributes outside every list.  An entry's document is written as one
// line when the entry ends, and made empty for the next.
struct ListsApart {
    static constexpr bool kApart = true;
    JsonDocument *entry;
    JsonDocument *outside;
    LineStream *text;

    JsonDocument *document(bool listed) const { return listed ? entry : outside; }
    void outermost_entry_ends()
    {
        text->finish(*entry);
        entry->clear();
    }
};

// What a response makes in the JSON Lines view: its names, the document
// of the outermost entry open, the attributes outside every list, where
// each attribute goes, the paths split so far, and the lines.
struct LineParts {
    JsonNames names;
    JsonDocument entry{&names};
    JsonDocument outside{&names};
    LineStream text{&names};
    JsonView<ListsApart> view{ListsApart{&entry, &outside, &text}};
    PathCache<NamedPath, true> paths;
};

// The JSON Lines view of one response as it is read: a line for each
// outermost list entry as it ends, and the attributes outside every list
// on one line at the end.  Memory is bounded by the largest entry (and
// the attributes outside the lists); running out of it lets the rest go
// (DocumentAttempt): the lines written stay, each whole.
class LinesUnderway {
public:
    LinesUnderway() { run([&] { parts_.emplace(); }); }

    [[gnu::always_inline]] void add(const HostTexts &host, int type)
    {
        run([&] {
            const NamedPath *path = parts_->paths.lookup(host.path, &parts_->names);
            if (!path)
                throw std::bad_alloc();
            parts_->view.add(path->tokens(), typed_value(host, type), host.is_key != 0);
        });
    }

    // Writes the last entry and the attributes outside the lists, or
    // nothing more when the lines were lost (and says why).
    void write()
    {
        if (!parts_) {
            record_failure(steps_.lost_errno());
            return;
        }
        LineParts &p = *parts_;
        if (p.view.in_entry())
            p.text.finish(p.entry);
        // The root's first member (first_element reads any container's
        // first item): none, no line.
        if (!output_failed() && p.outside.first_element(JsonDocument::kRoot) != JsonDocument::kNone)
            p.text.finish(p.outside);
    }

private:
    template <class Step>
    void run(Step step)
    {
        steps_.attempt(step, [this] { parts_.reset(); });
    }

    std::optional<LineParts> parts_;
    DocumentAttempt steps_;
};

}  // namespace

void show_json_lines(const Response &r)
{
    LinesUnderway document;
    document_response(EitherHost(r), &document);
}

}  // namespace libcliprn
