#pragma once
// Processes as /proc shows them: one process's parent, CPU time and memory, the processes
// under a given one, and the WebKit web processes started (directly or through a sandbox
// helper) under it.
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

// `root` and every process under it.
std::vector<int> process_tree(int root);

// Resident and proportional set sizes (smaps_rollup), in kB.
struct ProcMemory {
    long long rss_kb = 0;
    long long pss_kb = 0;
};
std::optional<ProcMemory> read_proc_memory(int pid);

}  // namespace testsupport
