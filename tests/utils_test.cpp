#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "base/files.hpp"
#include "base/process.hpp"
#include "base/utf8.hpp"
#include "nettools/hosts.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;
using nettools::IpLiteralKind;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(ValidatePathId, RefusesEscapesAndAcceptsTheRest) {
    struct Case {
        std::string value;
        bool ok;
    };
    const Case cases[] = {
        {"", false},
        {"a/b", false},
        {"/abs", false},
        {"a\\b", false},
        {"..", false},
        {"a..b", false},
        {"../x", false},
        {std::string("ab\0cd", 5), false},
        {".hidden", true},
        {"a.b.c", true},
        {"session 1: evening", true},
        {"\xC3\xA9t\xC3\xA9", true},
        {std::string(10000, 'x'), true},
    };
    for (const auto& c : cases) {
        auto r = base::validate_path_id(c.value, "report ID");
        EXPECT_EQ(r.has_value(), c.ok) << c.value.substr(0, 20);
        if (!c.ok && !r) {
            EXPECT_EQ(r.error(), "Invalid report ID");
        }
    }
    EXPECT_EQ(base::validate_path_id("..", "router_id").error(), "Invalid router_id");
}

TEST(WriteFileAtomic, ReplacesContentAndLeavesNoTempFile) {
    testsupport::TempDir dir;
    auto target = dir.path() / "ping-targets.json";
    ASSERT_TRUE(base::write_file_atomic(target, "old"));
    ASSERT_TRUE(base::write_file_atomic(target, std::string("new\0data", 8)));
    EXPECT_EQ(read_file(target), std::string("new\0data", 8));
    EXPECT_FALSE(fs::exists(dir.path() / "ping-targets.tmp"));
    ASSERT_TRUE(base::write_file_atomic(target, ""));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteFileAtomic, MissingDirectoryFailsAtCreate) {
    testsupport::TempDir dir;
    auto r = base::write_file_atomic(dir.path() / "nope" / "x.json", "data");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to create temp file: No such file or directory (os error 2)");
}

// A target that is a non-empty directory makes the rename step fail: the old content stays,
// and the temporary file (named by replacing the extension) is left behind.
TEST(WriteFileAtomic, FailedRenameKeepsOldContentAndTempFile) {
    struct Case {
        std::string target, temp;
    };
    const Case cases[] = {
        {"ping-targets.json", "ping-targets.tmp"},
        {"archive.tar.gz", "archive.tar.tmp"},
        {"noext", "noext.tmp"},
        {".hidden", ".hidden.tmp"},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        auto target = dir.path() / c.target;
        fs::create_directory(target);
        std::ofstream(target / "keep") << "old";
        auto r = base::write_file_atomic(target, "fresh");
        ASSERT_FALSE(r) << c.target;
        EXPECT_TRUE(r.error().starts_with("Failed to rename temp file: ")) << r.error();
        EXPECT_EQ(read_file(target / "keep"), "old");
        EXPECT_EQ(read_file(dir.path() / c.temp), "fresh") << c.target;
    }
}

// A writer filling a pipe is interrupted by a signal again and again (its handler installed
// without SA_RESTART), which ends its writes early: every byte still arrives, once and in order.
TEST(WriteAll, DeliversEveryByteThroughInterruptedAndShortWrites) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    base::UniqueFd reader(fds[0]), writer(fds[1]);
    const int capacity = ::fcntl(writer.get(), F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::string data(static_cast<std::size_t>(capacity) * 8 + 123, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);

    struct sigaction interrupt {}, previous {};
    interrupt.sa_handler = [](int) {};
    sigemptyset(&interrupt.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &interrupt, &previous), 0);
    std::atomic<bool> done{false};
    Result<void> result;
    std::thread writing([&] {
        result = base::write_all(writer.get(), data);
        done.store(true);
    });
    std::string got;
    std::vector<char> chunk(static_cast<std::size_t>(capacity) / 2);
    int signals = 0;
    while (!done.load()) {
        int queued = 0;
        if (::ioctl(reader.get(), FIONREAD, &queued) != 0 || queued < capacity / 2) {
            std::this_thread::yield();
            continue;
        }
        // The writer is filling the pipe: a signal pending when it has to wait for room ends
        // its write(2) there, short or (nothing written yet) with EINTR.
        ::pthread_kill(writing.native_handle(), SIGUSR1);
        ++signals;
        ssize_t n = ::read(reader.get(), chunk.data(), chunk.size());
        ASSERT_GT(n, 0);
        got.append(chunk.data(), static_cast<std::size_t>(n));
    }
    writing.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_TRUE(result) << result.error();
    writer.reset();
    for (ssize_t n; (n = ::read(reader.get(), chunk.data(), chunk.size())) > 0;)
        got.append(chunk.data(), static_cast<std::size_t>(n));
    EXPECT_GE(signals, 8);
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data) << "bytes lost, repeated or out of order";
}

TEST(WriteAll, FailureIsTheOsErrorText) {
    base::UniqueFd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    base::UniqueFd read_only(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(full && read_only);
    const std::pair<int, std::string> cases[] = {
        {full.get(), "No space left on device (os error 28)"},
        {read_only.get(), "Bad file descriptor (os error 9)"},
        {-1, "Bad file descriptor (os error 9)"},
    };
    for (const auto& [fd, text] : cases) {
        auto r = base::write_all(fd, "data");
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error(), text);
    }
    EXPECT_TRUE(base::write_all(read_only.get(), "")) << "nothing to write is no write";
}

TEST(WriteFile, CreatesReplacesAndNamesTheFailure) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "entry.desktop";
    ASSERT_TRUE(base::write_file(file, "a longer first content"));
    ASSERT_TRUE(base::write_file(file, std::string("new\0", 4)));
    EXPECT_EQ(read_file(file), std::string("new\0", 4));
    const std::pair<fs::path, std::string> failures[] = {
        {dir.path() / "missing" / "x.png", "No such file or directory (os error 2)"},
        {dir.path(), "Is a directory (os error 21)"},
    };
    for (const auto& [path, text] : failures) {
        auto r = base::write_file(path, "data");
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error(), text);
    }
}

TEST(TargetChecks, StripIpBrackets) {
    const std::pair<std::string, std::string> cases[] = {
        {" [fe80::1] ", "fe80::1"},
        {" [fe80::1 ", "[fe80::1"},
        {"[]", ""},
        {"[", "["},
        {"example.com", "example.com"},
        {"\t\xE2\x80\x83host\xC2\xA0\n", "host"},  // em space, no-break space
        {"   ", ""},
        {"[[::1]]", "[::1]"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(nettools::strip_ip_brackets(in), out) << in;
}

TEST(TargetChecks, IsValidHostname) {
    std::string cyrillic;
    for (int i = 0; i < 200; ++i) cyrillic += "\xD0\xB4";  // 200 two-byte letters
    const std::pair<std::string, bool> cases[] = {
        {"", false},
        {std::string(254, 'a'), false},
        {std::string(253, 'a'), true},
        {cyrillic, false},
        {cyrillic.substr(0, 252), true},
        {"my host", false},
        {"a/b", false},
        {"a%eth0", false},
        {"user@host", false},
        {"a?b", false},
        {"a\"b", false},
        {"a;b", false},
        {"a\nb", false},
        {"caf\xC3\xA9.m\xC3\xBCnchen.de", true},
        {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80.in", true},  // Devanagari signs
        {"[::1]", true},
        {"under_score-dash.example", true},
        {"...", true},
        {"[[", true},
        {"-x", false},
        {"--help", false},
        {"\xFF\xFE", false},
    };
    for (const auto& [in, ok] : cases) EXPECT_EQ(nettools::is_valid_hostname(in), ok) << in;
}

TEST(TargetChecks, IpLiteralKind) {
    const std::pair<std::string, IpLiteralKind> cases[] = {
        {"192.168.1.1", IpLiteralKind::ipv4},
        {"0.0.0.0", IpLiteralKind::ipv4},
        {"255.255.255.255", IpLiteralKind::ipv4},
        {"192.168.01.1", IpLiteralKind::not_ip},
        {"192.168.1.256", IpLiteralKind::not_ip},
        {"1.2.3", IpLiteralKind::not_ip},
        {"1.2.3.4.5", IpLiteralKind::not_ip},
        {"1.2.3.", IpLiteralKind::not_ip},
        {"+1.2.3.4", IpLiteralKind::not_ip},
        {"::1", IpLiteralKind::ipv6},
        {"::ffff:192.168.1.1", IpLiteralKind::ipv6},
        {"2001:db8:0:0:0:0:0:1", IpLiteralKind::ipv6},
        {"2001:db8::", IpLiteralKind::ipv6},
        {"[::1]", IpLiteralKind::not_ip},
        {"fe80::1%eth0", IpLiteralKind::not_ip},
        {"2001:db8::12345", IpLiteralKind::not_ip},
        {"1::2::3", IpLiteralKind::not_ip},
        {"::ffff:01.2.3.4", IpLiteralKind::not_ip},
        {std::string("::1\0x", 5), IpLiteralKind::not_ip},
        {"example.com", IpLiteralKind::not_ip},
        {"", IpLiteralKind::not_ip},
    };
    for (const auto& [in, kind] : cases) EXPECT_EQ(nettools::ip_literal_kind(in), kind) << in;
}

TEST(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                      // truncated: one replacement
        {"\xE2\x82z", "\xEF\xBF\xBDz"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(base::utf8_lossy(in), out);
}

TEST(Utf8Cuts, BytesNeverSplitASequenceAndCharsCountCharacters) {
    struct Case {
        const char* in;
        std::size_t max;
        const char* bytes;
        const char* chars;
    };
    const Case cases[] = {
        {"abc", 10, "abc", "abc"},
        {"ab東", 4, "ab", "ab東"},  // 東 is three bytes
        {"ab東", 5, "ab東", "ab東"},
        {"ééé", 3, "é", "ééé"},
        {"ab\u00e9cd", 3, "ab", "ab\u00e9"},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::cut_utf8_bytes(c.in, c.max), c.bytes) << c.in << " " << c.max;
        EXPECT_EQ(base::cut_utf8_chars(c.in, c.max), c.chars) << c.in << " " << c.max;
    }
}

TEST(RunCommandOutput, CollectsStatusAndStreams) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        bool success;
        std::optional<int> code;
        std::string out, err;
    };
    const Case cases[] = {
        {"printf", {"%s|", "a b", "c;d", "$(x)", "*"}, true, 0, "a b|c;d|$(x)|*|", ""},
        {"sh", {"-c", "echo out; echo err >&2; exit 1"}, false, 1, "out\n", "err\n"},
        {"sh", {"-c", "exit 255"}, false, 255, "", ""},
        {"sh", {"-c", "kill -9 $$"}, false, std::nullopt, "", ""},
        {"printf", {"\\377ok"}, true, 0, "\xEF\xBF\xBDok", ""},
        {"/bin/sh", {"-c", "readlink /proc/$$/fd/0"}, true, 0, "/dev/null\n", ""},
        {"sh", {"-c", "cat"}, true, 0, "", ""},
    };
    for (const auto& c : cases) {
        auto r = base::run_command_output(c.program, c.args);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->success, c.success) << c.args.back();
        EXPECT_EQ(r->code, c.code) << c.args.back();
        EXPECT_EQ(r->stdout, c.out) << c.args.back();
        EXPECT_EQ(r->stderr, c.err) << c.args.back();
    }
}

// Only the three standard streams reach the child, also when some code of this process
// opened a descriptor without close-on-exec.
TEST(RunCommandOutput, ChildGetsOnlyStandardStreams) {
    int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    auto r = base::run_command_output(
        "sh", {"-c", "for fd in 3 4 5 6 7 $1; do test -e /proc/$$/fd/$fd && echo open $fd; done; true", "sh",
               std::to_string(leaky)});
    ::close(leaky);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->stdout, "");
}

TEST(RunCommandOutput, StartFailuresAreSentences) {
    testsupport::TempDir dir;
    auto script = dir.path() / "not-executable";
    std::ofstream(script) << "#!/bin/sh\n";
    struct Case {
        std::string program;
        std::string error;
    };
    const Case cases[] = {
        {"quilm-no-such-program", "No such file or directory (os error 2)"},
        {(dir.path() / "missing").string(), "No such file or directory (os error 2)"},
        {script.string(), "Permission denied (os error 13)"},
        {"", "No such file or directory (os error 2)"},
        {std::string("sh\0x", 4), "Invalid argument (os error 22)"},
    };
    for (const auto& c : cases) {
        auto r = base::run_command_output(c.program, {});
        ASSERT_FALSE(r) << c.program;
        EXPECT_EQ(r.error(), c.error);
    }
}

// Megabytes on both pipes at once: reading only one stream at a time would dead-lock.
TEST(RunCommandOutput, LargeOutputOnBothStreams) {
    auto r = base::run_command_output(
        "sh", {"-c", "head -c 3000000 /dev/zero >&2; head -c 3000000 /dev/zero; head -c 1000000 /dev/zero >&2"});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->stdout, std::string(3000000, '\0'));
    EXPECT_EQ(r->stderr, std::string(4000000, '\0'));
}

// Whether `pid` runs (a zombie that nobody reaped yet does not count).
static bool process_runs(pid_t pid) {
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Past its limit a program is killed with what it started, whether it keeps its output
// streams open or has closed them; what it wrote until then is kept.
TEST(RunCommandOutput, TimeLimitEndsTheProgramAndItsProcessGroup) {
    const base::RunOptions limited{std::chrono::seconds(1), std::nullopt, nullptr};
    auto held = base::run_command_output("sh", {"-c", "sleep 30 & echo $!; wait"}, limited);
    ASSERT_TRUE(held) << held.error();
    EXPECT_TRUE(held->killed_at_limit);
    EXPECT_FALSE(held->success);
    EXPECT_EQ(held->code, std::nullopt);
    ASSERT_FALSE(held->stdout.empty());
    const pid_t sleeper = std::stoi(held->stdout);
    int status = 0;
    if (::waitpid(sleeper, &status, 0) == sleeper) {
        // Orphans come back here when an earlier test made this process their reaper.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    } else {
        for (int i = 0; i < 200 && process_runs(sleeper); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(process_runs(sleeper));
    }

    auto closed = base::run_command_output("sh", {"-c", "exec >&- 2>&-; exec sleep 30"}, limited);
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_TRUE(closed->killed_at_limit);

    auto quick = base::run_command_output("sh", {"-c", "echo done"}, limited);
    ASSERT_TRUE(quick) << quick.error();
    EXPECT_FALSE(quick->killed_at_limit);
    EXPECT_TRUE(quick->success);
    EXPECT_EQ(quick->stdout, "done\n");
}

// A stop asked for from another thread ends the program and its process group: SIGTERM first,
// SIGKILL for what ignores it after a grace of 2 s. A stop asked for before the start keeps
// the program from starting.
TEST(RunCommandOutput, StopEndsTheProgramAndItsGroup) {
    // The second shell and its sleep ignore SIGTERM.
    for (std::string script : {"sleep 30 & echo $!; wait", "trap '' TERM; sleep 30 & echo $!; wait"}) {
        base::StopSignal stop;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request();
        });
        auto r = base::run_command_output("sh", {"-c", script}, {std::nullopt, std::nullopt, &stop});
        stopper.join();
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r->stopped) << script;
        EXPECT_FALSE(r->killed_at_limit) << script;
        EXPECT_EQ(r->code, std::nullopt) << script;
        ASSERT_FALSE(r->stdout.empty()) << script;
        // The group's other member ends too.
        const pid_t sleeper = std::stoi(r->stdout);
        for (int i = 0; i < 500 && process_runs(sleeper); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(process_runs(sleeper)) << script;
    }

    testsupport::TempDir dir;
    auto marker = dir.path() / "ran";
    base::StopSignal early;
    early.request();
    early.request();
    EXPECT_TRUE(early.requested());
    auto r = base::run_command_output("sh", {"-c", "touch \"$1\"", "sh", marker.string()}, {std::nullopt, std::nullopt, &early});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->stopped);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the program started";

    // A stop that is never asked for changes nothing.
    base::StopSignal unused;
    auto plain = base::run_command_output("sh", {"-c", "echo done"}, {std::nullopt, std::nullopt, &unused});
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_FALSE(plain->stopped);
    EXPECT_TRUE(plain->success);
}

// The cap keeps the first bytes of each stream and still reads the program to its end.
TEST(RunCommandOutput, OutputCapKeepsTheStartOfEachStream) {
    auto r = base::run_command_output(
        "sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' a; head -c 200000 /dev/zero | tr '\\0' b >&2; exit 3"},
        {std::nullopt, 1000, nullptr});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->code, 3);
    EXPECT_EQ(r->stdout, std::string(1000, 'a'));
    EXPECT_EQ(r->stderr, std::string(1000, 'b'));
}

// A caller thread that blocks signals must not hand that mask to the program.
TEST(RunCommandOutput, ProgramStartsWithNoBlockedSignals) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGALRM);
    sigaddset(&block, SIGINT);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    auto r = base::run_command_output("sh", {"-c", "exec grep SigBlk /proc/self/status"});
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->stdout, "SigBlk:\t0000000000000000\n");
}

TEST(RunCommandOutput, ConcurrentCallsLeaveNoZombies) {
    std::vector<std::thread> threads;
    std::vector<std::string> outputs(16);
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([i, &outputs] {
            auto r = base::run_command_output("sh", {"-c", "echo $1", "sh", std::to_string(i)});
            outputs[i] = r ? r->stdout : r.error();
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(outputs[i], std::to_string(i) + "\n");
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// A child still running when the program ends is killed, whether the program exits
// normally or dies without running its exit handlers.
static void expect_child_killed_when_program_ends(bool run_exit_handlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Orphaned grandchildren come back to this process, so their end can be observed.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Only for this test: the killed groups of later tests must not come back here as zombies
    // when the whole file runs in one process.
    struct Unset {
        ~Unset() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } unset;
    // The death-test child re-runs the test in a fresh process: both derive the file from
    // the test process's pid.
    pid_t test_pid = testing::internal::InDeathTestChild() ? getppid() : getpid();
    auto pid_file = fs::temp_directory_path() / ("quilm-child-pid-" + std::to_string(test_pid));
    auto hold_child_then_end = [&] {
        std::thread([&] {
            (void)base::run_command_output(
                "sh", {"-c", "echo $$ > \"$1\"; exec sleep 60", "sh",
                       pid_file.string()});
        }).detach();
        while (!read_file(pid_file).ends_with('\n')) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (run_exit_handlers) std::exit(0);
        _exit(0);
    };
    EXPECT_EXIT(hold_child_then_end(), testing::ExitedWithCode(0), "");
    pid_t pid = std::stoi(read_file(pid_file));
    fs::remove(pid_file);
    // Either the program itself reaped the killed child while exiting, or the child came
    // back here; a child left running would come back here too and end only after 60 s.
    int status = 0;
    pid_t got = waitpid(pid, &status, 0);
    if (got == -1) {
        EXPECT_EQ(errno, ECHILD);
        EXPECT_EQ(::kill(pid, 0), -1);
    } else {
        ASSERT_EQ(got, pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
}

TEST(RunCommandOutputDeathTest, ChildDiesWhenProgramExits) { expect_child_killed_when_program_ends(true); }

TEST(RunCommandOutputDeathTest, ChildDiesWhenProgramDiesAbruptly) {
    expect_child_killed_when_program_ends(false);
}
