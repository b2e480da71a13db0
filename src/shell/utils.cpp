#include "shell/utils.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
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

namespace shell {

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

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// One decoded UTF-8 character: its code point (or -1 when the bytes are ill-formed) and
// how many bytes it spans. For ill-formed input the span is the maximal subpart, so each
// broken sequence becomes exactly one replacement character.
struct Decoded {
    std::int32_t cp;
    std::size_t len;
};

Decoded decode_utf8(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = b(i);
    if (b0 < 0x80) return {b0, 1};
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    std::int32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return {-1, 1};
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= s.size()) return {-1, k};
        unsigned char c = b(i + k);
        if (c < lo || c > hi) return {-1, k};
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
    }
    return {cp, k};
}

bool is_unicode_space(std::int32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

bool is_unicode_alphanumeric(std::int32_t cp) {
    if (cp < 0x80) {
        return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
    }
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    auto type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_ipv4_literal(std::string_view s) {
    if (s.size() > 15) return false;
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = s.find('.', pos);
        std::string_view part = s.substr(pos, end == std::string_view::npos ? s.npos : end - pos);
        if (part.empty() || part.size() > 3) return false;
        if (part.size() > 1 && part[0] == '0') return false;
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (ec != std::errc() || ptr != part.data() + part.size() || value > 255) return false;
        ++parts;
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return parts == 4;
}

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
    struct sigaction default_action {};
    sigset_t empty_mask{};
    int error = 0;  // written by the child when exec fails
};

int move_fd(int from, int to) {
    if (from == to) return ::fcntl(to, F_SETFD, 0);  // keep it, but across exec
    return ::dup2(from, to) < 0 ? -1 : 0;
}

int child_main(void* arg) {
    auto* setup = static_cast<ChildSetup*>(arg);
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &setup->default_action, nullptr);
    // Bound to the spawner thread, which lives as long as the process: the child dies
    // with the process, also when it crashes or is killed.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || (setup->own_group && ::setpgid(0, 0) != 0) ||
        move_fd(setup->stdin_fd, 0) != 0 ||
        move_fd(setup->stdout_fd, 1) != 0 || move_fd(setup->stderr_fd, 2) != 0) {
        setup->error = errno;
        ::syscall(SYS_exit_group, 127);
    }
    // Descriptors some library opened without close-on-exec stay out of the child too.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    ::sigprocmask(SIG_SETMASK, &setup->empty_mask, nullptr);
    int error = ENOENT;
    bool denied = false;
    for (const auto& candidate : setup->candidates) {
        ::execve(candidate.c_str(), const_cast<char* const*>(setup->argv.data()), environ);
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
        pid_t pid = ::clone(child_main, stack_top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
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

    static void* stack_top() {
        alignas(64) static std::array<std::byte, 256 * 1024> stack;
        return stack.data() + stack.size();
    }

    // Binds the library calls the child makes, so the child never runs the lazy symbol
    // resolver while it shares the parent's memory.
    static void bind_child_calls() {
        struct sigaction sa {};
        ::sigaction(SIGCHLD, nullptr, &sa);
        int value = 0;
        ::prctl(PR_GET_PDEATHSIG, &value);
        ::fcntl(-1, F_GETFD);
        ::dup2(-1, -1);
        sigset_t set;
        ::sigprocmask(SIG_BLOCK, nullptr, &set);
        const char* argv[] = {nullptr};
        ::execve("", const_cast<char* const*>(argv), environ);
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

Result<void> validate_path_id(std::string_view value, std::string_view what) {
    bool bad = value.empty() || value.find('/') != value.npos || value.find('\\') != value.npos ||
               value.find("..") != value.npos || value.find('\0') != value.npos;
    if (bad) return fail("Invalid " + std::string(what));
    return {};
}

std::string os_error_text(int err) {
    const char* desc = ::strerrordesc_np(err);
    std::string text = desc ? desc : "Unknown error " + std::to_string(err);
    return text + " (os error " + std::to_string(err) + ")";
}

Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view data) {
    std::filesystem::path tmp = target;
    tmp.replace_extension("tmp");
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return fail("Failed to create temp file: " + os_error_text(errno));
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("Failed to write data: " + os_error_text(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    while (::fsync(fd.get()) != 0) {
        if (errno != EINTR) return fail("Failed to sync file: " + os_error_text(errno));
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        return fail("Failed to rename temp file: " + os_error_text(errno));
    }
    return {};
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto d = decode_utf8(bytes, i);
        if (d.cp < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.substr(i, d.len));
        }
        i += d.len;
    }
    return out;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = text.size(), end = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        auto d = decode_utf8(text, i);
        if (!is_unicode_space(d.cp)) {
            if (begin == text.size()) begin = i;
            end = i + d.len;
        }
        i += d.len;
    }
    if (begin == text.size()) return text.substr(text.size());
    return text.substr(begin, end - begin);
}

std::string_view strip_ip_brackets(std::string_view target) {
    std::string_view t = trim_unicode_space(target);
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return t.substr(1, t.size() - 2);
    return t;
}

bool is_valid_hostname(std::string_view target) {
    if (target.empty() || target.size() > 253) return false;
    std::size_t i = 0;
    while (i < target.size()) {
        auto d = decode_utf8(target, i);
        if (d.cp < 0) return false;
        bool ok = is_unicode_alphanumeric(d.cp) || d.cp == '-' || d.cp == '.' || d.cp == ':' ||
                  d.cp == '[' || d.cp == ']' || d.cp == '_';
        if (!ok) return false;
        i += d.len;
    }
    // A leading "-" would reach ping, dig and traceroute as an option.
    return target.front() != '-';
}

IpLiteralKind ip_literal_kind(std::string_view target) {
    if (target.find('\0') != target.npos) return IpLiteralKind::not_ip;
    std::string text(target);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IpLiteralKind::ipv6;
    if (is_ipv4_literal(target)) return IpLiteralKind::ipv4;
    return IpLiteralKind::not_ip;
}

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
    setup.default_action.sa_handler = SIG_DFL;
    sigemptyset(&setup.default_action.sa_mask);
    sigemptyset(&setup.empty_mask);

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
    setup.own_group = options.time_limit.has_value();
    auto started = spawner().start(setup);
    out_write.reset();
    err_write.reset();
    null_in.reset();
    if (!started) return os_failure(started.error());
    pid_t pid = *started;

    using Clock = std::chrono::steady_clock;
    const bool limited = options.time_limit.has_value();
    const Clock::time_point deadline = limited ? Clock::now() + *options.time_limit : Clock::time_point::max();
    // Milliseconds left for poll: -1 without a limit, 0 once it has passed.
    auto poll_wait = [limited, deadline]() -> int {
        if (!limited) return -1;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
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
    std::array<pollfd, 2> fds{pollfd{out_read.get(), POLLIN, 0}, pollfd{err_read.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&raw_out, &raw_err};
    std::array<char, 65536> buffer;
    const std::size_t cap = options.output_cap.value_or(std::string::npos);
    int open_streams = 2;
    while (open_streams > 0 && read_error == 0) {
        if (limited && Clock::now() >= deadline) {
            // Whatever still holds the pipes belongs to the killed group; stop reading.
            kill_group();
            break;
        }
        int n = ::poll(fds.data(), fds.size(), poll_wait());
        if (n < 0) {
            if (errno != EINTR) read_error = errno;
            continue;
        }
        for (std::size_t k = 0; k < fds.size(); ++k) {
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
    if (limited && !killed && read_error == 0 && !exits_before(pid, deadline)) kill_group();
    auto status = reap(pid);
    if (read_error != 0) return os_failure(read_error);
    if (!status) return os_failure(status.error());
    output.killed_at_limit = killed;

    if (WIFEXITED(*status)) {
        output.code = WEXITSTATUS(*status);
        output.success = *output.code == 0;
    }
    output.stdout = utf8_lossy(raw_out);
    output.stderr = utf8_lossy(raw_err);
    return output;
}

}  // namespace shell
