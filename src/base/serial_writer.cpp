#include "base/serial_writer.hpp"

#include <condition_variable>
#include <mutex>

namespace velmo {

struct SerialWriter::Line {
    std::function<void()> write;
    std::mutex mutex;
    std::condition_variable write_ended;
    bool asked = false;    // a write is due that has not started
    bool writing = false;  // on a worker or in flush()

    // Writes for as long as writes are asked for, the lock held between them.
    void write_while_asked(std::unique_lock<std::mutex>& lock) {
        while (asked) {
            asked = false;
            writing = true;
            lock.unlock();
            write();
            lock.lock();
            writing = false;
            write_ended.notify_all();
        }
    }
};

SerialWriter::SerialWriter(Tasks& tasks, std::function<void()> write)
    : tasks_(tasks), line_(std::make_shared<Line>()) {
    line_->write = std::move(write);
}

void SerialWriter::request() {
    {
        std::lock_guard lock(line_->mutex);
        const bool on_its_way = line_->asked;
        line_->asked = true;
        if (on_its_way) return;
    }
    // The task keeps the line alive should the writer go first. A write running now picks
    // this ask up when it ends, so the task has nothing to wait for.
    tasks_.spawn([line = line_] {
        std::unique_lock lock(line->mutex);
        if (!line->writing) line->write_while_asked(lock);
    });
}

void SerialWriter::flush() {
    std::unique_lock lock(line_->mutex);
    line_->write_ended.wait(lock, [this] { return !line_->writing; });
    line_->write_while_asked(lock);
}

}  // namespace velmo
