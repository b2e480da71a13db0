/*
 * Reads process facts from /proc and builds the process queries on them. read_proc_stat supplies
 * the parent pid, descends_from climbs from parent to parent with it, and the two listing
 * functions filter all pids through that climb. Processes may come and go during a listing, so the
 * result is no exact snapshot, and a process that can no longer be read is left out.
 */
#include "support/processes.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

std::optional<ProcStat> read_proc_stat(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    // The name is in parentheses and may itself hold spaces or parentheses.
    auto open = line.find('(');
    auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) return std::nullopt;
    ProcStat s;
    s.pid = pid;
    s.comm = line.substr(open + 1, close - open - 1);
    // Skips the closing parenthesis and the space after it, so f[0] is the state and field n of
    // the line is f[n - 3]: the 14th is f[11].
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> f;
    for (std::string x; rest >> x;) f.push_back(x);
    // Fields from the state (3rd): ppid is the 4th, utime the 14th, stime the 15th.
    if (f.size() < 13) return std::nullopt;
    s.ppid = std::stoi(f[1]);
    s.ticks = std::stoll(f[11]) + std::stoll(f[12]);
    return s;
}

bool descends_from(int pid, int ancestor) {
    // The climb stops before pid 1 is compared, so an `ancestor` of 1 matches nothing. The limit
    // of 64 steps ends it even if pids are reused while it runs.
    for (int i = 0; i < 64 && pid > 1; ++i) {
        if (pid == ancestor) return true;
        auto s = read_proc_stat(pid);
        if (!s) return false;
        pid = s->ppid;
    }
    return false;
}

namespace {

std::vector<int> all_pids() {
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        pids.push_back(std::stoi(name));
    }
    return pids;
}

}  // namespace

std::vector<int> web_processes(int ancestor) {
    std::vector<int> pids;
    for (int pid : all_pids()) {
        auto s = read_proc_stat(pid);
        // The kernel keeps 15 characters of the name: "WebKitWebProces".
        if (!s || s->comm.rfind("WebKitWebProces", 0) != 0) continue;
        // Starting from the parent keeps `ancestor` itself out of the result.
        if (descends_from(s->ppid, ancestor)) pids.push_back(pid);
    }
    return pids;
}

std::vector<int> process_tree(int root) {
    std::vector<int> pids;
    for (int pid : all_pids())
        if (descends_from(pid, root)) pids.push_back(pid);
    return pids;
}

std::optional<ProcMemory> read_proc_memory(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    ProcMemory m;
    bool rss = false, pss = false;
    // After the heading line, "Name:   value kB" lines.
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        long long kb = 0;
        // The heading begins with an address range followed by permissions, which do not parse as
        // a number, so it is skipped here.
        if (!(fields >> key >> kb)) continue;
        if (key == "Rss:") m.rss_kb = kb, rss = true;
        if (key == "Pss:") m.pss_kb = kb, pss = true;
    }
    if (!rss || !pss) return std::nullopt;
    return m;
}

}  // namespace testsupport
