#pragma once

#include "Options.h"

// The hidden subcommand the run starts in a child process to measure the ledger's memory
// without the seeding's.
inline constexpr const char *MemoryProbeCommand = "__ledger-memory";

int runCommand(const BenchOptions &o, const QString &selfPath);
int memoryProbeCommand(const BenchOptions &o);
