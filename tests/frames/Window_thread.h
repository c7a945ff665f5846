#pragma once
// A stand-in for the window thread in worker tests: the test's own thread
// serves the steps a worker hands over (as the page worker's blocking queued
// call does) until the worker's run has finished.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class WindowThread {
public:
    WindowThread() : owner_(std::this_thread::get_id()) {}

    // Called on the worker: runs step on the window thread, returns after it.
    void Synchronize(const std::function<void()>& step) {
        if (std::this_thread::get_id() == owner_) {
            step();
            return;
        }
        Job job{&step};
        std::unique_lock<std::mutex> lock(mutex_);
        queue_.push_back(&job);
        cv_.notify_all();
        cv_.wait(lock, [&] { return job.done; });
    }

    // Runs work on a new thread and serves its steps until it returns.
    template <class Work>
    auto Run(Work work) {
        decltype(work()) result{};
        bool finished = false;
        std::thread worker([&] {
            auto r = work();
            std::lock_guard<std::mutex> lock(mutex_);
            result = std::move(r);
            finished = true;
            cv_.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            cv_.wait(lock, [&] { return finished || !queue_.empty(); });
            if (queue_.empty()) break;
            Job* job = queue_.front();
            queue_.pop_front();
            lock.unlock();
            (*job->step)();
            lock.lock();
            job->done = true;
            cv_.notify_all();
        }
        lock.unlock();
        worker.join();
        return result;
    }

    bool OnWindowThread() const { return std::this_thread::get_id() == owner_; }

private:
    struct Job {
        const std::function<void()>* step;
        bool done = false;
    };
    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job*> queue_;
};
