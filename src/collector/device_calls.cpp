/*
 * Sends a named command to the dish or the router and suspends the calling coroutine until the
 * answer, an error or a time limit arrives. The four public functions differ in endpoint, limit
 * and answer form, and all end in one shared request coroutine. They return its awaitable without
 * being coroutines themselves, so the text behind the command view must stay alive until the await
 * has finished.
 */
#include "collector/device_calls.hpp"

#include <chrono>
#include <memory>

#include "collector/async_wait.hpp"
#include "device/endpoints.hpp"
#include "device/request.hpp"

namespace collector {

namespace {

asio::awaitable<Result<device::DeviceAnswer>> request(device::DeviceEndpoint& endpoint, std::string_view command,
                                                      device::AnswerText text,
                                                      std::optional<std::chrono::milliseconds> limit) {
    auto message = device::build_device_request(device::force_descriptor_pool(endpoint), command);
    if (!message) co_return fail(device::device_error_text(message.error()));
    // Kept outside the callback so that the timeout branch can reach the call. Capturing it by
    // reference works because this coroutine's frame outlives the await.
    std::shared_ptr<device::DeviceCall> call;
    std::function<void(std::function<void(device::DeviceAnswerOutcome)>)> start =
        [&](std::function<void(device::DeviceAnswerOutcome)> deliver) {
            call = device::device_grpc_call_decoded(endpoint, **message, text, std::move(deliver));
        };
    auto outcome = co_await await_external<device::DeviceAnswerOutcome>(std::move(start), limit);
    // Two layers of failure: an empty outer result means the limit passed, an inner error comes
    // from the device client. Only the router functions pass a limit, 2 seconds in both, which is
    // why the text can name it.
    if (!outcome) {
        // The pointer is still null if the start callback has not run.
        if (call) call->abandon();
        co_return fail("router request exceeded 2s tick budget");
    }
    if (!*outcome) co_return fail(device::device_error_text(outcome->error()));
    co_return std::move(outcome->value());
}

asio::awaitable<Result<std::string>> request_text(device::DeviceEndpoint& endpoint, std::string_view command,
                                                  std::optional<std::chrono::milliseconds> limit) {
    auto answer = co_await request(endpoint, command, device::AnswerText::only, limit);
    if (!answer) co_return fail(std::move(answer.error()));
    co_return std::move(answer->text);
}

}  // namespace

asio::awaitable<Result<std::string>> dish_request(std::string_view command) {
    return request_text(device::dish_endpoint, command, std::nullopt);
}

asio::awaitable<Result<device::DeviceAnswer>> dish_request_decoded(std::string_view command,
                                                                   device::AnswerText text) {
    return request(device::dish_endpoint, command, text, std::nullopt);
}

asio::awaitable<Result<std::string>> router_request_timeout(std::string_view command) {
    return request_text(device::router_endpoint, command, std::chrono::seconds(2));
}

asio::awaitable<Result<device::DeviceAnswer>> router_request_timeout_decoded(std::string_view command,
                                                                             device::AnswerText text) {
    return request(device::router_endpoint, command, text, std::chrono::seconds(2));
}

}  // namespace collector
