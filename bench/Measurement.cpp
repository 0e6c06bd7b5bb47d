/*
 * Adds up CPU time from getrusage and steady-clock wall time over Start/Stop spans. Each Stop
 * needs its own Start, because only the latest starting point is kept.
 */
#include "Measurement.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

namespace bench {
namespace {

double Seconds(const timeval& value) { return static_cast<double>(value.tv_sec) + value.tv_usec / 1e6; }

double CpuSeconds()
{
    // RUSAGE_SELF covers all threads of the process.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A high-water mark for the whole process, not limited to the measured spans. Linux reports it in
// kilobytes.
long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

void Measurement::Start()
{
    m_cpuStart = CpuSeconds();
    m_wallStart = WallSeconds();
}

void Measurement::Stop()
{
    m_cpu += CpuSeconds() - m_cpuStart;
    m_wall += WallSeconds() - m_wallStart;
}

void Measurement::Print(uint64_t rows) const
{
    // 0.5 s over 100000 rows gives 5 microseconds; zero rows print 0 instead of dividing by zero.
    const double perRow = rows == 0 ? 0 : m_cpu * 1e6 / static_cast<double>(rows);
    std::printf("rows=%llu cpu_s=%.3f cpu_us_per_row=%.3f wall_s=%.3f peak_rss_kb=%ld\n",
                static_cast<unsigned long long>(rows), m_cpu, perRow, m_wall, PeakResidentKilobytes());
}

}  // namespace bench
