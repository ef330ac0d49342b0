#pragma once

// Writes that must not hold up the event loop and must land in the order asked: one
// write runs at a time, and the asks made while it runs become one more write after it.

#include <functional>
#include <memory>

#include "base/tasks.hpp"

namespace velmo {

class SerialWriter {
public:
    // write saves whatever is newest when it runs.
    SerialWriter(Tasks& tasks, std::function<void()> write);

    // A write soon on a worker; asks made before it starts are that one write.
    void request();
    // Waits for a running write and does on this thread the one still asked for.
    void flush();

private:
    struct Line;
    Tasks& tasks_;
    std::shared_ptr<Line> line_;
};

}  // namespace velmo
