// A list window's chart view: drawing its two charts, laying out the legend
// for the chosen chart type, and the commands that switch between the list
// and the chart.
#pragma once

#include "engine/failure.h"
#include "engine/language.h"
#include "engine/number_format.h"
#include "engine/result_table.h"

namespace dw {

class ListWindow;

// Draws the pie and the stacked bar of list's analysis and fills in the
// legend. First selects "descending" and "percent" and re-sorts list by
// them, so the slices are the largest directories and the list stays sorted
// that way; table receives the sorted rows. Failures are reported as
// "DrawChart". Does not move the legend or change which surface is shown.
void DrawListChart(ListWindow& list, ResultTable& table, Language language,
                   const NumberFormat& numbers, ErrorReporter& reporter);

// Shows the surface of the selected chart type and moves the legend beside
// the bar (entry 0 lowest) or under the pie (entry 0 highest), with the
// chart frame hidden meanwhile. Failures are reported as "ShowChart" with
// steps 7010..7090.
void ShowChart(ListWindow& list, ErrorReporter& reporter);

}  // namespace dw
