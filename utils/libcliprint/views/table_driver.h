/*
 * table_driver.h - the table driver.  Private to the library.
 */
#ifndef LIBCLIPRN_TABLE_DRIVER_H
#define LIBCLIPRN_TABLE_DRIVER_H

#include "intake/host.h"

namespace libcliprn {

// cli_generic_show_table, CLI_VIEW_TABLE: prints the response as tables.
void show_table(const Response &r);

// CLI_VIEW_CSV: prints the tables show_table would, whole, as CSV
// (table_csv.h), separated by an empty line.
void show_csv(const Response &r);

}  // namespace libcliprn

#endif
