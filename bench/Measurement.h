#pragma once

#include <cstdint>

namespace bench {

// Client CPU (user + system) and wall time of the spans between Start and Stop, summed, so a
// case can leave its own preparation of values out of what it reports.
class Measurement {
public:
    void Start();
    void Stop();
    // One line: rows, CPU seconds, CPU per row, wall seconds and the process's peak resident size.
    void Print(uint64_t rows) const;

private:
    double m_cpuStart = 0;
    double m_wallStart = 0;
    double m_cpu = 0;
    double m_wall = 0;
};

}  // namespace bench
