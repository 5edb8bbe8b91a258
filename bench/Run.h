#pragma once

#include "Options.h"

// The hidden subcommands the run starts in child processes: the ledger's memory without the
// seeding's, and a window opened in a process of its own (cold).
inline constexpr const char *MemoryProbeCommand = "__ledger-memory";
inline constexpr const char *OpenWindowCommand = "__open-window";

int runCommand(const BenchOptions &o, const QString &selfPath);
// Where the windows are shown, for the table's heading ("offscreen", "xcb on the bench's own
// Xvfb 1366x768 with openbox", ...); set before the run.
void setPlatformDescription(const QString &text);
QString platformDescription();
int memoryProbeCommand(const BenchOptions &o);
int openWindowCommand(const BenchOptions &o);
// `export`: generated rows to a workbook; on Linux also the resident memory just before writing
// and the peak while writing.
int exportCommand(const BenchOptions &o);
