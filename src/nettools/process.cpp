#include "nettools/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>


namespace nettools {
namespace {

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        reset();
        fd = o.fd;
        o.fd = -1;
        return *this;
    }
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

using shell::os_error_text;

}  // namespace

std::string killed_at_limit_text(const std::string& program, std::chrono::milliseconds limit) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return program + " did not finish within " + std::to_string(seconds) + " seconds and was stopped";
}

Result<RunOutcome> run_program(const ProgramCommand& command, std::chrono::milliseconds limit) {
    int out_pipe[2], err_pipe[2], status_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    Fd out_r(out_pipe[0]), out_w(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    Fd err_r(err_pipe[0]), err_w(err_pipe[1]);
    // Reports the child's exec failure; closed by a successful exec.
    if (::pipe2(status_pipe, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    Fd status_r(status_pipe[0]), status_w(status_pipe[1]);

    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are allowed.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0) return fail(os_error_text(errno));
    if (pid == 0) {
        // The waiting thread stays blocked in this call until the child is reaped, so the
        // parent-death signal fires only when the process itself goes away.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        int null_fd = ::open("/dev/null", O_RDONLY);
        if (null_fd >= 0) ::dup2(null_fd, 0);
        ::dup2(out_w.fd, 1);
        ::dup2(err_w.fd, 2);
        // The program starts with default signal handling, whatever this thread blocks
        // or the application ignores.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp(argv[0], argv.data());
        int e = errno;
        ssize_t ignored = ::write(status_w.fd, &e, sizeof e);
        (void)ignored;
        ::_exit(127);
    }
    out_w.reset();
    err_w.reset();
    status_w.reset();

    int exec_errno = 0;
    ssize_t n;
    do {
        n = ::read(status_r.fd, &exec_errno, sizeof exec_errno);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof exec_errno)) {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        return fail(os_error_text(exec_errno));
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string out_bytes, err_bytes;
    bool killed = false;
    char buf[65536];
    while (out_r.fd >= 0 || err_r.fd >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        Fd* owners[2];
        for (Fd* f : {&out_r, &err_r}) {
            if (f->fd < 0) continue;
            fds[count] = pollfd{f->fd, POLLIN, 0};
            owners[count++] = f;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            // Past its limit: kill it; the pipes close once it (and anything sharing them) ends.
            if (!killed) ::kill(pid, SIGKILL);
            killed = true;
            out_r.reset();
            err_r.reset();
            break;
        }
        int r = ::poll(fds, count, static_cast<int>(std::min<long long>(left, 1000)));
        if (r < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::kill(pid, SIGKILL);
            int st = 0;
            while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
            return fail(os_error_text(e));
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (owners[i] == &out_r ? out_bytes : err_bytes).append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                owners[i]->reset();
            }
        }
    }

    int st = 0;
    for (;;) {
        pid_t w = ::waitpid(pid, &st, killed ? 0 : WNOHANG);
        if (w == pid) break;
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        // Both streams closed but the program runs on: keep to the same limit.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
        } else {
            ::usleep(20000);
        }
    }
    RunOutcome result;
    result.output.stdout = shell::utf8_lossy(out_bytes);
    result.output.stderr = shell::utf8_lossy(err_bytes);
    if (WIFEXITED(st)) result.output.code = WEXITSTATUS(st);
    result.output.success = WIFEXITED(st) && WEXITSTATUS(st) == 0;
    result.killed_at_limit = killed;
    return result;
}

}  // namespace nettools
