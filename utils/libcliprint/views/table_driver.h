/*
 * table_driver.h - the table driver.  Private to the library.
 */
#ifndef LIBCLIPRN_TABLE_DRIVER_H
#define LIBCLIPRN_TABLE_DRIVER_H

namespace libcliprn {

// cli_generic_show_table: prints the response `rsp` as tables.
void show_table(void *rsp);

}  // namespace libcliprn

#endif
