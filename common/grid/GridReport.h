#pragma once

#include "Report.h"
#include "StepProgress.h"

#include <optional>

class Grid;

namespace GridReport {

// The report of what a grid shows: its columns with their captions, bands and widths on screen,
// the shown rows (after the search, in the grid's order) in their shown texts, and the footer's
// totals as the footer shows them.
Report fromGrid(const Grid &grid, const QString &title, const QStringList &headings);
// The same in batches, with pace between them (the rows' texts done and in all): the window
// answers meanwhile. Nothing when pace stopped it.
std::optional<Report> fromGrid(const Grid &grid, const QString &title, const QStringList &headings,
                               const StepPace &pace);
// Lets a report go: a long one's rows are freed on a worker, as freeing a million rows' texts on
// the window's thread holds it about 400 ms. Their texts are counted atomically.
void release(std::optional<Report> &&report);

} // namespace GridReport
