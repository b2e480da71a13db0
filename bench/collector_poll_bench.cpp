// The collector's cost per dish poll against the loopback fake dish and router, beside the bare
// device round trip of the same run. A poll makes four requests (status, history, location,
// router status); its own work (JSON, sample, events, glance point, tray text, alerts) is
// thread_cpu_us_per_poll of BM_DishPoll less four times the thread CPU of BM_AwaitedRoundTrip.
// Target: that own work stays under the Time of one BM_BareRoundTrip.
// BM_CollectorThreadOneMinuteAt1Hz runs the real loop for 60 s at 1 Hz and reports the
// collector thread's CPU share (target: under 1% of one core).
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <ctime>
#include <fstream>
#include <thread>

#include "collector/async_wait.hpp"
#include "collector/control.hpp"
#include "collector/device_calls.hpp"
#include "collector/glance.hpp"
#include "collector/loop.hpp"
#include "collector/state.hpp"
#include "device/endpoints.hpp"
#include "device/request.hpp"
#include "fakes/device_server.hpp"

namespace {

struct Fakes {
    fakes::DeviceServer dish{fakes::FakeDevice::dish};
    fakes::DeviceServer router{fakes::FakeDevice::router};
    Fakes() {
        device::set_dish_address_override(dish.url());
        device::set_router_address_override(router.url());
        device::reset_device_channel(device::dish_endpoint);
        device::reset_device_channel(device::router_endpoint);
    }
};

Fakes& fakes_once() {
    static Fakes f;
    return f;
}

base::AppHandle quiet_handle() {
    base::AppHandle h;
    h.emit = [](std::string_view, std::string_view, std::string payload) { benchmark::DoNotOptimize(payload); };
    h.post_to_main = [](std::function<void()>) { return true; };
    h.notify = [](const std::string&, const std::string&) {};
    h.apply_tray_title = [](const std::optional<std::string>&) {};
    return h;
}

double this_thread_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void BM_DishPoll(benchmark::State& state) {
    fakes_once();
    auto& st = collector::collector_state();
    st.application_handle.set(quiet_handle());
    st.device_id.set("ut01000000-00000000-00f1ac3e");
    asio::io_context context(1);
    collector::RuntimeScope scope(context);
    collector::CollectorLoopState ls;
    ls.glance_seeded = ls.history_stored = true;  // the one-time steps are not the steady cost
    double thread_ns = 0;
    for (auto _ : state) {
        double before = this_thread_cpu_ns();
        asio::co_spawn(context, collector::dish_poll(ls), asio::detached);
        context.run();
        context.restart();
        thread_ns += this_thread_cpu_ns() - before;
        ls.telemetry_buffer.take();
        ls.router_metrics_buffer.take();
    }
    // The collector thread's own CPU per poll (the CPU column may count the whole process).
    state.counters["thread_cpu_us_per_poll"] = thread_ns / 1e3 / static_cast<double>(state.iterations());
    st.application_handle.set(std::nullopt);
}
BENCHMARK(BM_DishPoll);

void BM_BareRoundTrip(benchmark::State& state) {
    fakes_once();
    double thread_ns = 0;
    for (auto _ : state) {
        double before = this_thread_cpu_ns();
        auto answer = device::device_request(device::dish_endpoint, "get_status");
        thread_ns += this_thread_cpu_ns() - before;
        if (!answer) state.SkipWithError(device::device_error_text(answer.error()).c_str());
        benchmark::DoNotOptimize(answer);
    }
    state.counters["thread_cpu_us_per_call"] = thread_ns / 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BareRoundTrip);

// One get_status awaited on the collector's runtime, as the poll makes it.
void BM_AwaitedRoundTrip(benchmark::State& state) {
    fakes_once();
    asio::io_context context(1);
    collector::RuntimeScope scope(context);
    double thread_ns = 0;
    for (auto _ : state) {
        double before = this_thread_cpu_ns();
        asio::co_spawn(
            context,
            []() -> asio::awaitable<void> {
                auto answer = co_await collector::dish_request("get_status");
                benchmark::DoNotOptimize(answer);
            },
            asio::detached);
        context.run();
        context.restart();
        thread_ns += this_thread_cpu_ns() - before;
    }
    state.counters["thread_cpu_us_per_call"] = thread_ns / 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AwaitedRoundTrip);

// Nanoseconds on a CPU (the scheduler's statistics) of the first thread of this process with
// that name: threads started from it inherit the name, and they come later.
std::optional<double> thread_cpu_ns(const std::string& name) {
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return std::nullopt;
    long first = -1;
    while (dirent* e = readdir(dir)) {
        std::string tid = e->d_name;
        if (tid == "." || tid == "..") continue;
        std::ifstream comm("/proc/self/task/" + tid + "/comm");
        std::string c;
        std::getline(comm, c);
        if (c == name && (first < 0 || std::stol(tid) < first)) first = std::stol(tid);
    }
    closedir(dir);
    if (first < 0) return std::nullopt;
    std::ifstream schedstat("/proc/self/task/" + std::to_string(first) + "/schedstat");
    double ns = 0;
    if (!(schedstat >> ns)) return std::nullopt;
    return ns;
}

void BM_CollectorThreadOneMinuteAt1Hz(benchmark::State& state) {
    fakes_once();
    for (auto _ : state) {
        collector::StartRequest req;
        req.poll_ms = 1000;
        req.device_id = "ut01000000-00000000-00f1ac3e";
        if (!collector::start_collector(req, quiet_handle())) state.SkipWithError("collector did not start");
        std::this_thread::sleep_for(std::chrono::seconds(60));
        auto ns = thread_cpu_ns("quilm-collector");
        collector::stop_collector();
        collector::wait_collector_stopped(std::chrono::seconds(30));
        if (!ns) {
            state.SkipWithError("collector thread not found");
            break;
        }
        state.counters["cpu_percent_of_one_core"] = *ns / 60e9 * 100.0;
        state.counters["dish_status_requests"] =
            static_cast<double>(fakes_once().dish.request_count("get_status"));
    }
}
BENCHMARK(BM_CollectorThreadOneMinuteAt1Hz)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
