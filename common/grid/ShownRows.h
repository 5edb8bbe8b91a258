#pragma once

#include "StepProgress.h"

#include <QVector>

class Grid;

// The rows a grid shows, after the search and in its order, as dataset rows: what an export or
// a report goes through. Taken in batches with pace between them; should the search or the order
// change meanwhile (the window answers its events between batches), they are taken again. False
// when pace stopped it.
bool shownDatasetRows(const Grid &grid, QVector<int> *rows, const StepPace &pace = {});
