#pragma once
// Processes as /proc shows them: one process's parent and CPU time, and the WebKit web
// processes started (directly or through a sandbox helper) under a given process.
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcStat {
    int pid = 0;
    int ppid = 0;
    std::string comm;
    long long ticks = 0;  // user + system, in clock ticks
};

std::optional<ProcStat> read_proc_stat(int pid);

// True when `pid` is `ancestor` or one of its descendants.
bool descends_from(int pid, int ancestor);

// The WebKit web processes under `ancestor`.
std::vector<int> web_processes(int ancestor);

}  // namespace testsupport
