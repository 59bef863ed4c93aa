// response_host.h - cliprn's side of the printer API: it serves a response
// (read from a response file or a JSON document) to the library through
// the functions of a struct cli_host (cli_printer.h), with a printer of
// its own.
#ifndef CLIPRN_RESPONSE_HOST_H
#define CLIPRN_RESPONSE_HOST_H

#include "cli_printer.h"
#include "response.h"

namespace cliprn {

class StreamedResponse;

// The view a response is printed in.
enum class View { Listing, Table, Json, Xml, Csv, JsonLines };

// One printer for the whole run: its mode flags are left as a response
// leaves them, so a toggle carries over to the next response, as in a
// shell.
class ResponsePrinter {
public:
    // Throws std::bad_alloc when no printer can be made.
    ResponsePrinter();
    ~ResponsePrinter();
    ResponsePrinter(const ResponsePrinter &) = delete;
    ResponsePrinter &operator=(const ResponsePrinter &) = delete;

    // The printer, for its settings.
    cli_printer *get() { return printer_; }

    // cliprn notes the -o and -x names that match no column of a JSON
    // document's tables itself (with the columns they may have meant): the
    // library's notes on them are then left out.  The printer's messages
    // must go to standard error.
    void leave_out_column_notes() { own_column_notes_ = true; }

    // Prints `response` in `view` with one call of cli_printer_show (a
    // table view of a response with runs of key columns,
    // Response::key_column_runs, one call a run): 0, or the errno of the
    // first failure (ENOMEM: a copy was shown as "-"; any other: a write
    // error, which ended the printing).
    int show(Response &response, View view);

    // Prints a response file while it is read, with one call: 0, or the
    // errno of the first failure, as show().  Where the file stops before
    // its end (a bad line, a read error, memory), the response ends: a
    // listing or the tables print what came before, a JSON document is
    // left unfinished (ECANCELED).
    int show_streamed(StreamedResponse &response, View view);

private:
    // One call for the items from `first` to `end`.
    int show_items(Response &response, View view, size_t first, size_t end);

    cli_printer *printer_;
    bool own_column_notes_ = false;
};

}  // namespace cliprn

#endif
