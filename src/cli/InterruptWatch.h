#pragma once

#include <csignal>

namespace pelvaro::cli {

// Ctrl+C (SIGINT) while a command works through something it must file when it stops: each
// one is counted instead of ending the process, and is readable on a descriptor an event
// loop can watch. A command that ends the same way when asked to terminate counts SIGTERM
// too. The previous handling comes back with the guard's end. One at a time.
class InterruptWatch
{
public:
    enum class Signals
    {
        Interrupt,
        InterruptOrTerminate
    };

    explicit InterruptWatch(Signals which = Signals::Interrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Readable while interrupts wait to be taken.
    int descriptor() const;
    // The interrupts that came since the last call.
    int take();
    // All interrupts so far, those not yet taken included.
    int total();

private:
    void drain();

    bool m_terminate;
    struct sigaction m_previous = {};
    struct sigaction m_previousTerminate = {};
    int m_received = 0;
    int m_reported = 0;
};

} // namespace pelvaro::cli
