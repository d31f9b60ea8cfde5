// Starting a coroutine from a test and reading its result once it has finished; the test
// steps the frame loop meanwhile.
#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kestrune::test {

namespace detail {
template <typename T>
QCoro::Task<> store_result(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) {
    *out = co_await task;
}
} // namespace detail

// Runs `task` on its own; the returned slot holds its result once it has finished.
template <typename T>
std::shared_ptr<std::optional<T>> run_task(QCoro::Task<T> task) {
    auto out = std::make_shared<std::optional<T>>();
    detail::store_result(std::move(task), out);
    return out;
}

} // namespace kestrune::test
