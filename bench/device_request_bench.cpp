// One get_status poll through device_request (build, call, decode, JSON) beside a bare
// generic-stub call with pre-encoded bytes on the same channel. Target: the full poll stays
// under twice the bare call.
#include <benchmark/benchmark.h>

#include <future>

#include <google/protobuf/util/json_util.h>

#include "device/endpoints.hpp"
#include "device/request.hpp"
#include "fakes/device_server.hpp"

namespace {

// The function statics are initialised once, in order: the server first, since the lambda reads
// its url(). The address override is set before the channel reset, and later calls return the same
// server, so the setup is not repeated between benchmarks.
fakes::DeviceServer& dish_fake() {
    static fakes::DeviceServer server(fakes::FakeDevice::dish);
    static const bool pointed = [] {
        device::set_dish_address_override(server.url());
        device::reset_device_channel(device::dish_endpoint);
        return true;
    }();
    (void)pointed;
    return server;
}

void BM_DeviceRequestGetStatus(benchmark::State& state) {
    dish_fake();
    for (auto _ : state) {
        auto answer = device::device_request(device::dish_endpoint, "get_status");
        if (!answer) state.SkipWithError(device::device_error_text(answer.error()).c_str());
        benchmark::DoNotOptimize(answer);
    }
}
// Wall time decides the iteration count, because a call mostly waits for the server and the
// calling thread's CPU time would miss that.
BENCHMARK(BM_DeviceRequestGetStatus)->UseRealTime();

void BM_BareGenericCall(benchmark::State& state) {
    dish_fake();
    // Fetched once, after dish_fake() has set the address, so the lookup stays out of the timed
    // loop.
    auto channel = device::device_channel(device::dish_endpoint);
    // The explicit length keeps the final zero byte; without it the string would end after two
    // bytes.
    const std::string encoded("\xe2\x3e\x00", 3);  // Request{get_status{}}
    for (auto _ : state) {
        grpc::ClientContext context;
        grpc::Slice slice(encoded);
        grpc::ByteBuffer request(&slice, 1);
        grpc::ByteBuffer response;
        std::promise<grpc::Status> done;
        channel->stub->UnaryCall(&context, device::handle_method, grpc::StubOptions(), &request, &response,
                                 [&done](grpc::Status s) { done.set_value(std::move(s)); });
        // Blocks until the callback has run. It writes to `done` by reference, and the context and
        // buffers are also locals of this iteration, so they must outlive the call.
        auto status = done.get_future().get();
        if (!status.ok()) state.SkipWithError(status.error_message().c_str());
        benchmark::DoNotOptimize(response);
    }
}
BENCHMARK(BM_BareGenericCall)->UseRealTime();

}  // namespace

namespace {

// One real answer is parsed back into a message before the loop, so only the conversion to JSON is
// timed, with no network in it.
void BM_ResponseToJson(benchmark::State& state) {
    dish_fake();
    auto text = device::device_request(device::dish_endpoint, "get_status");
    const auto& schema = device::dish_descriptor_pool();
    auto message = schema.new_message("SpaceX.API.Device.Response");
    google::protobuf::util::JsonParseOptions options;
    (void)google::protobuf::util::JsonStringToMessage(*text, message.get(), options);
    for (auto _ : state) benchmark::DoNotOptimize(device::response_to_json(*message));
}
BENCHMARK(BM_ResponseToJson);

}  // namespace
