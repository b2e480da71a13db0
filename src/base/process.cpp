#include "base/process.hpp"

#include "base/files.hpp"
#include "base/utf8.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace base {

namespace {

// A process-wide object that is never destroyed: worker threads may still use it while
// the process runs its exit handlers.
template <class T>
class Immortal {
public:
    Immortal() { std::construct_at(&value_); }
    ~Immortal() {}
    T& get() { return value_; }

private:
    union {
        T value_;
    };
};

// ---- external programs ----

// Children still running, so that a normal exit can kill them; a pid leaves this set only
// after its exit has been seen and before it is reaped, so the pid cannot have been reused.
struct LiveChildren {
    std::mutex mutex;
    std::set<pid_t> pids;
};

LiveChildren& live_children() {
    static Immortal<LiveChildren> children;
    return children.get();
}

void kill_live_children() {
    auto& live = live_children();
    std::lock_guard lock(live.mutex);
    for (pid_t pid : live.pids) ::kill(pid, SIGKILL);
}

// Everything the child needs, prepared by the parent: between clone and exec the child
// shares the parent's memory and may only make plain system calls.
struct ChildSetup {
    std::vector<std::string> candidates;
    std::vector<const char*> argv;
    int stdin_fd = -1;
    int stdout_fd = -1;
    int stderr_fd = -1;
    bool own_group = false;  // leads a process group of its own, so a time-out ends it whole
    int error = 0;           // written by the child when exec fails
};

// The child runs only raw system calls and no sanitizer code: the libc wrappers that
// sanitizers intercept (sigaction, dup2, ...) would change the sanitizer's bookkeeping of the
// parent, whose memory the child shares.
[[gnu::no_sanitize("address", "thread", "undefined")]] int move_fd(int from, int to) {
    if (from == to) return static_cast<int>(::syscall(SYS_fcntl, to, F_SETFD, 0));  // keep it, but across exec
    return ::syscall(SYS_dup3, from, to, 0) < 0 ? -1 : 0;
}

[[gnu::no_sanitize("address", "thread", "undefined")]] int child_main(void* arg) {
    auto* setup = static_cast<ChildSetup*>(arg);
    // The kernel's sigaction and signal set, all zero: SIG_DFL, no flags, nothing blocked.
    const std::uint64_t no_signals[4] = {};
    for (int sig = 1; sig <= 64; ++sig) ::syscall(SYS_rt_sigaction, sig, no_signals, nullptr, sizeof(std::uint64_t));
    // Bound to the spawner thread, which lives as long as the process: the child dies
    // with the process, also when it crashes or is killed.
    if (::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) != 0 ||
        (setup->own_group && ::syscall(SYS_setpgid, 0, 0) != 0) || move_fd(setup->stdin_fd, 0) != 0 ||
        move_fd(setup->stdout_fd, 1) != 0 || move_fd(setup->stderr_fd, 2) != 0) {
        setup->error = errno;
        ::syscall(SYS_exit_group, 127);
    }
    // Descriptors some library opened without close-on-exec stay out of the child too.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, no_signals, nullptr, sizeof(std::uint64_t));
    int error = ENOENT;
    bool denied = false;
    for (const auto& candidate : setup->candidates) {
        ::syscall(SYS_execve, candidate.c_str(), setup->argv.data(), environ);
        int e = errno;
        if (e == EACCES) {
            denied = true;
        } else if (e != ENOENT && e != ENOTDIR && e != ESTALE && e != ENODEV && e != ETIMEDOUT) {
            error = e;
            denied = false;
            break;
        }
    }
    setup->error = denied ? EACCES : error;
    ::syscall(SYS_exit_group, 127);
    return 127;
}

// The one long-lived thread that starts every child. PR_SET_PDEATHSIG fires when the
// thread that created the child ends, so children must not come from pool threads that
// may retire.
class Spawner {
public:
    Spawner() {
        // The thread runs with every signal blocked; each child resets its own mask.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        std::thread([this] { loop(); }).detach();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        std::atexit(kill_live_children);
    }

    // Starts the child; answers its pid or the errno that stopped it.
    std::expected<pid_t, int> start(ChildSetup& setup) {
        std::packaged_task<std::expected<pid_t, int>()> job([&setup] { return clone_child(setup); });
        auto answer = job.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
        return answer.get();
    }

private:
    static std::expected<pid_t, int> clone_child(ChildSetup& setup) {
        setup.error = 0;
        pid_t pid = libc_clone()(child_main, stack_top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
        if (pid < 0) return std::unexpected(errno);
        if (setup.error != 0) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return std::unexpected(setup.error);
        }
        auto& live = live_children();
        std::lock_guard lock(live.mutex);
        live.pids.insert(pid);
        return pid;
    }

    // The C library's own clone. ThreadSanitizer's stand-in for it runs its fork bookkeeping
    // in the child, which here shares the parent's memory: the parent then took itself for a
    // forked child and died at its next new thread.
    using CloneFn = int (*)(int (*)(void*), void*, int, void*, ...);
    static CloneFn libc_clone() {
        static const CloneFn fn = [] {
            void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
            void* found = libc != nullptr ? ::dlsym(libc, "clone") : nullptr;
            return found != nullptr ? reinterpret_cast<CloneFn>(found) : &::clone;
        }();
        return fn;
    }

    static void* stack_top() {
        alignas(64) static std::array<std::byte, 256 * 1024> stack;
        return stack.data() + stack.size();
    }

    // Binds the library calls the child makes (syscall and errno's), so the child never runs
    // the lazy symbol resolver while it shares the parent's memory.
    static void bind_child_calls() {
        errno = 0;
        ::syscall(SYS_getpid);
    }

    void loop() {
        bind_child_calls();
        while (true) {
            std::packaged_task<std::expected<pid_t, int>()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<std::expected<pid_t, int>()>> jobs_;
};

Spawner& spawner() {
    static Immortal<Spawner> instance;
    return instance.get();
}

std::unexpected<std::string> os_failure(int err) { return fail(os_error_text(err)); }

// Waits for the child's end and reaps it; answers its wait status or the errno of the wait.
std::expected<int, int> reap(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        auto& live = live_children();
        std::lock_guard lock(live.mutex);
        live.pids.erase(pid);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(errno);
    }
    return status;
}

// Waits until the child `pid` (not yet reaped) has ended or `deadline` has passed; answers
// whether it ended. The child stays unreaped either way.
bool exits_before(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (pidfd.get() >= 0) {
            pollfd p{pidfd.get(), POLLIN, 0};
            int n = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 60'000)));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        } else {
            // No process descriptors on this kernel: look every 20 ms.
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
                return true;
            if (left > 0) ::usleep(20'000);
        }
        if (left <= 0) return false;
    }
}

}  // namespace

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void StopSignal::request() {
    if (requested_.exchange(true)) return;
    std::uint64_t one = 1;
    if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}

bool StopSignal::requested() const { return requested_.load(); }

Result<CommandOutput> run_command_output(std::string_view program,
                                         const std::vector<std::string>& args,
                                         const RunOptions& options) {
    // A NUL byte would silently cut an argument short.
    if (program.find('\0') != program.npos) return os_failure(EINVAL);
    for (const auto& a : args) {
        if (a.find('\0') != a.npos) return os_failure(EINVAL);
    }

    ChildSetup setup;
    if (program.empty()) return os_failure(ENOENT);
    if (program.find('/') != program.npos) {
        setup.candidates.emplace_back(program);
    } else {
        const char* env_path = std::getenv("PATH");
        std::string_view search = env_path ? env_path : "/bin:/usr/bin";
        std::size_t pos = 0;
        while (true) {
            std::size_t end = search.find(':', pos);
            std::string_view dir = search.substr(pos, end == search.npos ? search.npos : end - pos);
            std::string candidate(dir.empty() ? "." : dir);
            candidate += '/';
            candidate += program;
            setup.candidates.push_back(std::move(candidate));
            if (end == search.npos) break;
            pos = end + 1;
        }
    }
    std::string program_arg(program);
    setup.argv.push_back(program_arg.c_str());
    for (const auto& a : args) setup.argv.push_back(a.c_str());
    setup.argv.push_back(nullptr);

    UniqueFd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (null_in.get() < 0) return os_failure(errno);
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return os_failure(errno);
    UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return os_failure(errno);
    UniqueFd err_read(err_pipe[0]), err_write(err_pipe[1]);

    setup.stdin_fd = null_in.get();
    setup.stdout_fd = out_write.get();
    setup.stderr_fd = err_write.get();
    setup.own_group = options.time_limit.has_value() || options.stop != nullptr;
    if (options.stop && options.stop->requested()) {
        CommandOutput never_started;
        never_started.stopped = true;
        return never_started;
    }
    auto started = spawner().start(setup);
    out_write.reset();
    err_write.reset();
    null_in.reset();
    if (!started) return os_failure(started.error());
    pid_t pid = *started;

    using Clock = std::chrono::steady_clock;
    const bool limited = options.time_limit.has_value();
    const Clock::time_point deadline = limited ? Clock::now() + *options.time_limit : Clock::time_point::max();
    // Once stopped, the group has this long to end on SIGTERM (iperf3 then tells its server the
    // test is over, so the server is free for the next one) before SIGKILL.
    constexpr auto kStopGrace = std::chrono::seconds(2);
    bool stopping = false;
    Clock::time_point grace_end = Clock::time_point::max();
    auto next_deadline = [&] { return std::min(deadline, grace_end); };
    // Milliseconds left for poll: -1 with nothing to wait for, 0 once it has passed.
    auto poll_wait = [&]() -> int {
        if (next_deadline() == Clock::time_point::max()) return -1;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(next_deadline() - Clock::now()).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    };
    bool killed = false;
    auto kill_group = [pid, &killed] {
        ::kill(-pid, SIGKILL);
        killed = true;
    };

    CommandOutput output;
    std::string raw_out, raw_err;
    int read_error = 0;
    // The two output streams, then the stop signal (a negative fd is not polled).
    std::array<pollfd, 3> fds{pollfd{out_read.get(), POLLIN, 0}, pollfd{err_read.get(), POLLIN, 0},
                              pollfd{options.stop ? options.stop->fd() : -1, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&raw_out, &raw_err};
    std::array<char, 65536> buffer;
    const std::size_t cap = options.output_cap.value_or(std::string::npos);
    int open_streams = 2;
    while (open_streams > 0 && read_error == 0) {
        if (Clock::now() >= next_deadline()) {
            // Whatever still holds the pipes belongs to the killed group; stop reading.
            kill_group();
            break;
        }
        int n = ::poll(fds.data(), fds.size(), poll_wait());
        if (n < 0) {
            if (errno != EINTR) read_error = errno;
            continue;
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            ::kill(-pid, SIGTERM);
            stopping = true;
            grace_end = Clock::now() + kStopGrace;
            fds[2].fd = -1;
        }
        for (std::size_t k = 0; k < sinks.size(); ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            ssize_t got = ::read(fds[k].fd, buffer.data(), buffer.size());
            if (got > 0) {
                std::string& sink = *sinks[k];
                if (sink.size() < cap)
                    sink.append(buffer.data(), std::min(static_cast<std::size_t>(got), cap - sink.size()));
            } else if (got == 0) {
                fds[k].fd = -1;
                --open_streams;
            } else if (errno != EINTR && errno != EAGAIN) {
                read_error = errno;
                break;
            }
        }
    }
    out_read.reset();
    err_read.reset();
    // The output can no longer be read: the program must not run on unseen.
    if (read_error != 0) ::kill(setup.own_group ? -pid : pid, SIGKILL);
    // Both streams closed but the program may run on: it is held to the same limit.
    if ((limited || stopping) && !killed && read_error == 0 && !exits_before(pid, next_deadline())) kill_group();
    auto status = reap(pid);
    if (read_error != 0) return os_failure(read_error);
    if (!status) return os_failure(status.error());
    output.stopped = stopping;
    output.killed_at_limit = killed && !stopping;

    if (WIFEXITED(*status)) {
        output.code = WEXITSTATUS(*status);
        output.success = *output.code == 0;
    }
    output.stdout = utf8_lossy(raw_out);
    output.stderr = utf8_lossy(raw_err);
    return output;
}

}  // namespace base
