#pragma once

// What every binding shares: the series argument, the refusal exception and running a
// computation on a worker thread with the GIL released while the calling thread watches for
// Ctrl-C.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace kovpy {

namespace py = pybind11;

// A float64 C-contiguous array: the caller's own memory when it is one already, else a copy.
using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A series as the computations take it: N rows of D columns, row-major, all finite.
struct SeriesView {
    DoubleArray array;  // keeps the memory alive
    std::span<const double> values;
    int N = 0;
    int D = 0;
};

// A 1-D array is one column, a 2-D array rows of columns. Raises RefusedError for values that
// are not finite (naming the first one's row and column, as the command line does) and ValueError
// for other shapes or more rows than an int counts.
SeriesView Series(const DoubleArray& a);

// kovalin.RefusedError (a ValueError) raised with the command line's message.
[[noreturn]] void Refuse(const std::string& why);
void RegisterRefusedError(py::module_& m);

// How often the calling thread looks for a signal while a computation runs.
inline constexpr auto kSignalPoll = std::chrono::milliseconds(10);

// Runs work(stop_token) on a worker thread and returns its result. The calling thread gives up
// the GIL and takes it back every kSignalPoll to run Python's signal handlers; when one raises
// (Ctrl-C: KeyboardInterrupt), the stop is requested, the worker is awaited and the exception
// propagates. The work must not touch Python objects.
template <class Work>
auto RunReleased(Work&& work) -> std::invoke_result_t<Work&, std::stop_token> {
    using Result = std::invoke_result_t<Work&, std::stop_token>;
    std::stop_source source;
    std::optional<Result> result;
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        try {
            result.emplace(work(source.get_token()));
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_all();
    });
    bool interrupted = false;
    for (;;) {
        {
            const py::gil_scoped_release release;
            std::unique_lock lock(mutex);
            if (interrupted) {
                finished.wait(lock, [&] { return done; });
            } else {
                finished.wait_for(lock, kSignalPoll, [&] { return done; });
            }
            if (done) {
                break;
            }
        }
        if (PyErr_CheckSignals() != 0) {
            interrupted = true;
            source.request_stop();
        }
    }
    worker.join();
    if (interrupted) {
        throw py::error_already_set();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

// A NumPy array copied from a vector.
template <class T>
py::array_t<T> ToArray(const std::vector<T>& v) {
    py::array_t<T> a(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), a.mutable_data());
    return a;
}

// The warnings list of a result: the one warning, or none when it is empty.
inline std::vector<std::string> Warnings(const std::string& warning) {
    return warning.empty() ? std::vector<std::string>() : std::vector<std::string>{warning};
}

// A rows x cols NumPy array copied from a row-major block.
py::array_t<double> ToMatrix(std::span<const double> v, py::ssize_t rows, py::ssize_t cols);

}  // namespace kovpy
