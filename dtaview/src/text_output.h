// What dtaview prints on standard output: the table (default) or CSV.
#pragma once

#include <span>
#include <string>

#include "src/records.h"

namespace dtaview {

// A NaN computed from the records (an error that is infinite) carries the sign that
// each processor gives its default NaN: numbers are shown through this, without it, so
// that every processor prints the same text.
double unsigned_nan(double v);

// The shortest decimal that reads back to the same bits ("-0", "0.1", "5e-324").
std::string shortest(double v);

// 15 significant digits, as in "-1.23456789012345E-03".
std::string scientific(double v);

// One row per record (index from 1, x, y, model, relative error), then the record count
// and the mean and population variance of the relative errors.
std::string format_table(std::span<const Record> records);

// "x,y" header, then one line per record in shortest round-trip form.
std::string format_csv(std::span<const Record> records);

}  // namespace dtaview
