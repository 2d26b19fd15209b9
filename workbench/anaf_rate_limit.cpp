#include "workbench/anaf_rate_limit.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <thread>

namespace anaf_rate_limit {

std::chrono::seconds waitFor(const std::string &retryAfter)
{
    using std::chrono::seconds;
    const seconds minute(60), longest(120);
    const auto first = retryAfter.find_first_not_of(" \t");
    if (first == std::string::npos)
        return minute;
    const auto last = retryAfter.find_last_not_of(" \t");
    const std::string digits = retryAfter.substr(first, last - first + 1);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return minute;
    return std::min(seconds(std::stol(digits)), longest);
}

bool waitKeepingUiAlive(std::chrono::milliseconds wait, const std::function<bool()> &stopped)
{
    using namespace std::chrono;
    const auto until = steady_clock::now() + wait;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (stopped())
            return false;
        const auto left = until - steady_clock::now();
        if (left <= steady_clock::duration::zero())
            return true;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(left, milliseconds(20)));
    }
}

} // namespace anaf_rate_limit
